# Shared by scripts/build-windows.sh and scripts/windows-smoke.sh (sourced):
# where the cached toolchain lies, and how a step says what it does and which
# step failed.

cache="${QUELMAR_WINDOWS_CACHE:-/var/cache/quelmar2023-windows}"
qt_prefix="$cache/qt6-mingw"
pq_prefix="$cache/libpq-mingw"
script_name="$(basename "$0" .sh)"
current_step="starting"

step() { current_step="$*"; printf '\n== %s: %s\n' "$script_name" "$*"; }
note() { printf '   %s\n' "$*" >&2; }
fail() { printf '%s: error: step "%s" failed: %s\n' "$script_name" "$current_step" "$*" >&2; exit 1; }
trap 'rc=$?; ((rc == 0 || rc == 2)) || printf "%s: error: step \"%s\" ended with exit code %s\n" "$script_name" "$current_step" "$rc" >&2' EXIT

# run_logged NAME COMMAND...: runs COMMAND with its output in
# $cache/logs/NAME.log; on failure prints the log's last lines and fails the
# step.
run_logged() {
  local name="$1"; shift
  mkdir -p "$cache/logs"
  if ! "$@" >"$cache/logs/$name.log" 2>&1; then
    tail -n 40 "$cache/logs/$name.log" >&2
    fail "$* (the whole log: $cache/logs/$name.log)"
  fi
}

install_packages() {
  local p status missing=()
  for p in "$@"; do
    status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
    case "$status" in *"install ok installed"*) ;; *) missing+=("$p") ;; esac
  done
  ((${#missing[@]})) || { note "all present"; return 0; }
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  note "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq || fail "apt-get update"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
    || fail "apt-get install ${missing[*]}"
}
