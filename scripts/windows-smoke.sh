#!/usr/bin/env bash
# The Windows package tried as the clerk's PC runs it, under Wine with
# Hungarian regional settings (code page 1250, decimal comma), against a demo
# ERP database of its own:
#   1. installs build-windows/Quelmar2023-Setup.exe silently (/S) into a new
#      Wine prefix, and puts Tavolix.ini where the program looks for it on
#      Windows (the user's local application data);
#   2. the run without a window (Quelmar2023.com --collect M --export M), and
#      the same run of the Linux build: the three files must be equal byte for
#      byte;
#   3. the window under Xvfb: "Adatok legyűjtése", Yes, "Fájlok létrehozása";
#      a screenshot, and the window's three files must equal them too.
# M is the month the window starts on (15 days back). Run
# scripts/build-windows.sh first. Screenshots and logs go to
# build-windows/smoke/.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
# shellcheck source=scripts/windows-common.sh
. scripts/windows-common.sh

setup="$root/build-windows/Quelmar2023-Setup.exe"
out="$root/build-windows/smoke"
port="${QUELMAR_SMOKE_PORT:-56790}"
display_no="${QUELMAR_SMOKE_DISPLAY:-91}"
password="${QUELMAR_PG_PASSWORD:-quelmar-test}"
[ -f "$setup" ] || { echo "windows-smoke: error: $setup is missing: run scripts/build-windows.sh first" >&2; exit 1; }

step "installing Wine, Xvfb and the tools of this check (apt-get)"
install_packages wine wine64 fonts-wine xvfb xauth xdotool imagemagick locales diffutils postgresql

step "Hungarian regional settings (locale hu_HU.UTF-8)"
if ! locale -a 2>/dev/null | grep -qi '^hu_HU\.utf-\?8$'; then
  sed -i 's/^# *\(hu_HU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^hu_HU.UTF-8 UTF-8' /etc/locale.gen || echo 'hu_HU.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen >/dev/null || fail "locale-gen"
fi
export LC_ALL=hu_HU.UTF-8 LANG=hu_HU.UTF-8

work="$(mktemp -d /tmp/quelmar-windows-smoke.XXXXXX)"
xvfb_pid=""
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  QUELMAR_DEMO_DIR="$work/pg" scripts/demo-db.sh stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap 'rc=$?; cleanup; ((rc == 0)) || printf "windows-smoke: error: step \"%s\" failed (exit code %s)\n" "$current_step" "$rc" >&2' EXIT
rm -rf "$out"
mkdir -p "$out"

step "a virtual display :$display_no (Xvfb)"
Xvfb ":$display_no" -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_no"
sleep 1
kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start (display :$display_no taken?)"

step "a new Wine prefix (wineboot)"
export WINEPREFIX="$work/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >"$out/wineboot.log" 2>&1 || fail "wineboot (log: $out/wineboot.log)"
wineserver -w
drive_c="$WINEPREFIX/drive_c"
local_appdata="$(ls -d "$drive_c"/users/*/AppData/Local 2>/dev/null | grep -v '/Public/' | head -n 1)"
[ -d "$local_appdata" ] || fail "the Wine user's local application data was not found under $drive_c/users"

step "the demo ERP database on 127.0.0.1:$port"
QUELMAR_DEMO_DIR="$work/pg" QUELMAR_DEMO_PORT="$port" scripts/demo-db.sh start >"$out/demo-db.log" 2>&1 \
  || fail "scripts/demo-db.sh start (log: $out/demo-db.log)"
month="$(date -d '15 days ago' +%Y-%m)"
suffix="${month/-/_}"
files=("7300048126_SellOut_$suffix.csv" "7300048126_Indirect_$suffix.csv" "7300048126_Inventory_$suffix.csv")

step "installing the package silently: Quelmar2023-Setup.exe /S /D=C:\\Quelmar2023"
wine "$setup" /S '/D=C:\Quelmar2023' >"$out/setup.log" 2>&1 || fail "the installer ended with an error (log: $out/setup.log)"
wineserver -w
install_dir="$drive_c/Quelmar2023"
for f in Quelmar2023.exe Quelmar2023.com Quelmar2023.ini libpq.dll Qt6Widgets.dll platforms/qwindows.dll \
         translations/qtbase_hu.qm Uninstall.exe; do
  [ -f "$install_dir/$f" ] || fail "the installer did not put $f into C:\\Quelmar2023"
done
[ -d "$install_dir/Export" ] || fail "the installer made no Export folder"
note "installed: $(cd "$install_dir" && find . -type f | wc -l) files"

# The site's settings: the deployment file beside the program, the ERP's own
# file in the user's local application data (C:\Quelmar2023\ as one name).
write_settings() { # DIR LIBRARY
  printf '[Connection]\r\nHost=127.0.0.1\r\nPort=%s\r\nDatabase=tavolix_demo\r\nUser=quelmar\r\nPassword=%s\r\nLibraryLocation=%s\r\n\r\n[Settings]\r\nDefaultPassword=%s\r\n' \
    "$port" "$password" "$2" "$password" >"$1/Quelmar2023.ini"
}
write_settings "$install_dir" ""
tavolix_dir="$local_appdata/Brenmoor/Tavolix2007/C_Quelmar2023_"
mkdir -p "$tavolix_dir"
printf '[DataBase]\r\nHost=127.0.0.1\r\nDatabase=tavolix_demo\r\nProtocol=postgresql-8\r\nUser=quelmar\r\nPassword=%s\r\nPort=%s\r\n' \
  "$password" "$port" >"$tavolix_dir/Tavolix.ini"

step "the run without a window under Wine: Quelmar2023.com --collect $month --export $month"
status=0
(cd "$install_dir" && wine ./Quelmar2023.com --collect "$month" --export "$month") >"$out/wine-run.log" 2>&1 || status=$?
sed 's/^/   /' "$out/wine-run.log"
((status == 0)) || fail "the run ended with exit code $status"
mkdir -p "$out/wine-run"
for f in "${files[@]}"; do cp "$install_dir/Export/$f" "$out/wine-run/" || fail "the run wrote no $f"; done

step "the same run with the Linux build (build/app, regional settings hu_HU)"
scripts/install-deps.sh >/dev/null || fail "scripts/install-deps.sh"
scripts/build.sh Quelmar2023 >"$out/linux-build.log" 2>&1 || fail "scripts/build.sh Quelmar2023 (log: $out/linux-build.log)"
linux_dir="$work/linux"
mkdir -p "$linux_dir/Export"
cp build/app/Quelmar2023 "$linux_dir/"
write_settings "$linux_dir" "$(ldconfig -p | awk '/libpq\.so\.5 / { print $NF; exit }')"
cp "$tavolix_dir/Tavolix.ini" "$linux_dir/"
"$linux_dir/Quelmar2023" --collect "$month" --export "$month" >"$out/linux-run.log" 2>&1 \
  || fail "the Linux run ended with an error (log: $out/linux-run.log)"

step "comparing the Windows run's files with the Linux build's, byte for byte"
for f in "${files[@]}"; do
  cmp "$out/wine-run/$f" "$linux_dir/Export/$f" || fail "$f differs"
  note "$f: equal ($(wc -l <"$linux_dir/Export/$f") lines)"
done

step "the window under Wine: collect with Yes, then export"
rm -f "$install_dir/Export/"*.csv
(cd "$install_dir" && wine ./Quelmar2023.exe >"$out/window.log" 2>&1 &)
window="$(timeout 60 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)" \
  || fail "the window \"Form1\" did not appear within 60 s (log: $out/window.log)"
sleep 3
import -window root "$out/window-started.png"
# "Adatok legyűjtése" lies at 661, 72 (215 x 41) in the window's client area.
xdotool mousemove --window "$window" 768 92 click 1
question="$(timeout 60 xdotool search --sync --onlyvisible --name 'Készlet tábla törlés jóváhagyása' | head -n 1)" \
  || fail "the rebuild question did not appear within 60 s"
import -window root "$out/window-question.png"
xdotool key --window "$question" Return
# The run ends with the lists open; the export button waits until then.
sleep 10
# "Fájlok létrehozása" lies at 648, 2 (236 x 39) in the bottom panel (0, 514).
xdotool mousemove --window "$window" 766 535 click 1
for _ in $(seq 1 60); do
  all=1
  for f in "${files[@]}"; do [ -f "$install_dir/Export/$f" ] || all=0; done
  ((all)) && break
  sleep 1
done
sleep 2
import -window root "$out/window-exported.png"
for f in "${files[@]}"; do
  [ -f "$install_dir/Export/$f" ] || fail "the window wrote no $f (screenshots in $out)"
  cmp "$install_dir/Export/$f" "$linux_dir/Export/$f" || fail "the window's $f differs from the Linux build's"
  note "$f from the window: equal"
done
xdotool key --window "$window" alt+F4 || true
step "passed: the package installs, the window and the run without a window write the Linux build's files (screenshots in $out)"
