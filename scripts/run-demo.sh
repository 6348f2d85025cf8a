#!/usr/bin/env bash
# The run command: installs, builds, starts the demo ERP database (generated
# once, then reused) and runs the program on it.
#
# Beside the executable (build/app/) it places:
#   Quelmar2023.ini  the start-up connection profile (the demo database)
#   Tavolix.ini      the ERP's settings file, read by every collection run
#   Export/          the folder the report files are written to
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { printf 'run-demo: error: %s\n' "$*" >&2; exit 1; }

scripts/install-deps.sh || fail "installing the packages failed (scripts/install-deps.sh)"
# The program alone; the tests and benchmarks are built by scripts/run-tests.sh.
scripts/build.sh Quelmar2023 || fail "building the program failed (scripts/build.sh Quelmar2023)"

port="${QUELMAR_DEMO_PORT:-65432}"
password="${QUELMAR_PG_PASSWORD:-quelmar-test}"
QUELMAR_DEMO_PORT="$port" scripts/demo-db.sh start >/dev/null \
  || fail "starting the demo database failed (scripts/demo-db.sh start, port $port)"

app_dir="build/app"
# The client library's file from the linker's cache (ldconfig lives in /sbin,
# which a user's PATH may lack). The whole list is read before it is searched:
# a reader that stopped at the first match would end ldconfig with SIGPIPE,
# and pipefail this script, without a word, once the list outgrows a pipe.
ldconfig_bin="$(command -v ldconfig || echo /sbin/ldconfig)"
library_cache="$("$ldconfig_bin" -p)" || fail "reading the library cache failed ($ldconfig_bin -p)"
libpq="$(awk '/libpq\.so\.5 / && !found { print $NF; found = 1 }' <<<"$library_cache")"
[ -n "$libpq" ] || fail "libpq.so.5 is not in the library cache ($ldconfig_bin -p); install the package libpq5"
cat > "$app_dir/Quelmar2023.ini" <<INI
[Connection]
Host=127.0.0.1
Port=$port
Database=tavolix_demo
User=quelmar
Password=$password
LibraryLocation=$libpq

[Settings]
DefaultPassword=$password
INI
cat > "$app_dir/Tavolix.ini" <<INI
[DataBase]
Host=127.0.0.1
Database=tavolix_demo
Protocol=postgresql-8
User=quelmar
Password=$password
Port=$port
INI
chmod 600 "$app_dir/Quelmar2023.ini" "$app_dir/Tavolix.ini"
mkdir -p "$app_dir/Export"

echo "Demo database: 127.0.0.1:$port/tavolix_demo; reports go to $app_dir/Export/"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running under a virtual X server (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$app_dir/Quelmar2023"
fi
exec "$app_dir/Quelmar2023"
