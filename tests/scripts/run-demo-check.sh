#!/usr/bin/env bash
# Checks the run command as a newcomer meets it: a fresh clone of the
# committed HEAD, a library cache larger than a pipe's buffer (a stand-in
# ldconfig first on PATH prints the real cache and then 200 KB more), and a
# virtual display of its own. Passes when `bash scripts/run-demo.sh` brings up
# the window "Form1" and, once that window is asked to close (as a window
# manager's close button does), ends with exit status 0.
#
#   tests/scripts/run-demo-check.sh [WORKDIR]
#
# WORKDIR (default: a new folder under /tmp) receives the clone, the stand-in
# ldconfig, the run's output (run-demo.log) and a screenshot (window.png,
# when ImageMagick's import is installed). The demo database is the run
# command's own (QUELMAR_DEMO_PORT, QUELMAR_DEMO_DIR and the sizes pass
# through) and keeps running afterwards: `scripts/demo-db.sh stop` ends it.
# QUELMAR_CHECK_WAIT: seconds to wait for the window (default 2400; the
# clone builds the program from scratch). Not part of the test suite: it
# installs, builds and starts a server. Needs Xvfb, xwininfo and python3.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WAIT="${QUELMAR_CHECK_WAIT:-2400}"

say() { printf 'run-demo-check: %s\n' "$*"; }
fail() { printf 'run-demo-check: FAILED: %s\n' "$*" >&2; exit 1; }

work="${1:-$(mktemp -d /tmp/run-demo-check.XXXXXX)}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
for tool in Xvfb xwininfo python3 git; do
    command -v "$tool" >/dev/null || fail "$tool not found"
done

# The stand-in library cache: the real list, then 200 KB of further entries,
# so that a reader leaving at the libpq line leaves much unread.
real_ldconfig="$(command -v ldconfig || echo /sbin/ldconfig)"
mkdir -p "$work/bin"
cat >"$work/bin/ldconfig" <<EOF
#!/bin/sh
"$real_ldconfig" "\$@" || exit \$?
awk 'BEGIN { for (i = 0; i < 2800; i++)
    printf "\\tlibquelmarfiller%04d.so.0 (libc6,x86-64) => /nonexistent/libquelmarfiller%04d.so.0\\n", i, i }'
EOF
chmod +x "$work/bin/ldconfig"
size="$(PATH="$work/bin:$PATH" ldconfig -p | wc -c)"
[ "$size" -gt 200000 ] || fail "the stand-in ldconfig printed only $size bytes"
old_status=0
(set -o pipefail; PATH="$work/bin:$PATH" ldconfig -p | awk '/libpq\.so\.5 /{print $NF; exit}' >/dev/null) \
    || old_status=$?
say "stand-in library cache: $size bytes; a reader that leaves at libpq ends that pipeline with status $old_status"

rm -rf "$work/clone"
git clone -q "$ROOT" "$work/clone" || fail "cloning $ROOT failed"
say "fresh clone of $(git -C "$work/clone" log -1 --format='%h %s')"

xvfb_pid=""
run_pid=""
cleanup() {
    if [ -n "$run_pid" ]; then kill -- "-$run_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

rm -f "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start; see $work/xvfb.log"
display=":$(cat "$work/display")"
say "virtual display $display"

# Its own process group, so that a failed check ends the program too.
(cd "$work/clone" && PATH="$work/bin:$PATH" DISPLAY="$display" exec setsid bash scripts/run-demo.sh) \
    >"$work/run-demo.log" 2>&1 &
run_pid=$!

window=""
for _ in $(seq "$WAIT"); do
    if ! kill -0 "$run_pid" 2>/dev/null; then
        status=0
        wait "$run_pid" || status=$?
        run_pid=""
        tail -n 30 "$work/run-demo.log" >&2
        fail "scripts/run-demo.sh ended with status $status before the window came up (output: $work/run-demo.log)"
    fi
    # Qt names the X window "Form1 — <application name>".
    tree="$(xwininfo -display "$display" -root -tree 2>/dev/null || true)"
    window="$(awk '$2 ~ /^"Form1/ { print $1 }' <<<"$tree")"
    [ -n "$window" ] && break
    sleep 1
done
[ -n "$window" ] || fail "no window Form1 within $WAIT s (output: $work/run-demo.log)"
say "window Form1 is up ($window)"
sleep 2 # the show step opens the customer list; let it paint
if command -v import >/dev/null; then
    import -display "$display" -window root "$work/window.png" && say "screenshot: $work/window.png"
fi

# WM_DELETE_WINDOW, as a window manager sends it for the close button.
python3 - "$display" "$window" <<'EOF' || fail "could not ask the window to close"
import ctypes, sys

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.POINTER(XEvent)]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(sys.argv[1].encode())
if not display:
    sys.exit("cannot open display " + sys.argv[1])
window = int(sys.argv[2], 16)
event = XEvent()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.l[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.xclient.l[1] = 0  # CurrentTime
if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit("XSendEvent failed")
x11.XFlush(display)
x11.XCloseDisplay(display)
EOF

status=0
for _ in $(seq 60); do kill -0 "$run_pid" 2>/dev/null || break; sleep 1; done
kill -0 "$run_pid" 2>/dev/null && fail "the program did not end within 60 s of the close request"
wait "$run_pid" || status=$?
run_pid=""
[ "$status" -eq 0 ] || fail "scripts/run-demo.sh ended with status $status (output: $work/run-demo.log)"
say "PASSED: the window came up and the run command ended with status 0 (output: $work/run-demo.log)"
