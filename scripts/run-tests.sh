#!/usr/bin/env bash
# The test command: installs, builds, starts a throwaway PostgreSQL server,
# runs every test against it and stops it again, also when tests fail.
#
#   scripts/run-tests.sh              the plain build in build/
#   scripts/run-tests.sh --sanitize   the program and the tests built with
#                                     AddressSanitizer and UndefinedBehavior-
#                                     Sanitizer in build-sanitize/ (no
#                                     benchmarks); any finding fails its test
#   scripts/run-tests.sh --windows    the Windows build's tests (platform, db,
#                                     export), cross-built into build-windows/
#                                     by scripts/build-windows.sh --tests and
#                                     run under Wine against the same kind of
#                                     server
#   ... -- ARGS                       ARGS go to ctest (e.g. -R HostLookup)
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { printf 'run-tests: error: %s\n' "$*" >&2; exit 1; }

sanitize=0
windows=0
usage() { echo "usage: scripts/run-tests.sh [--sanitize | --windows] [-- ctest arguments]" >&2; exit 2; }
case "${1:-}" in
  "" | --) ;;
  --sanitize) sanitize=1; shift ;;
  --windows) windows=1; shift ;;
  *) usage ;;
esac
ctest_args=()
if (($#)); then
  [ "$1" = -- ] || usage
  shift
  ctest_args=("$@")
fi

scripts/install-deps.sh || fail "installing the packages failed (scripts/install-deps.sh)"
if ((windows)); then
  build_dir=build-windows
  scripts/build-windows.sh --tests || fail "the Windows build failed (scripts/build-windows.sh --tests)"
elif ((sanitize)); then
  build_dir=build-sanitize
  # -O1 -g1: line numbers in the reports, and a third less build time than
  # -O2 -g.
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DQUELMAR_SANITIZE=ON -DQUELMAR_BUILD_BENCHMARKS=OFF >/dev/null \
    || fail "configuring the sanitizer build failed (cmake -B $build_dir)"
  cmake --build "$build_dir" --parallel "$(nproc)" \
    || fail "building the sanitizer build failed (cmake --build $build_dir)"
  # A finding ends the process with its report on stderr and a non-zero
  # exit code, so ctest counts the test as failed. Leaks are checked at every
  # exit, and nothing is suppressed.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
else
  build_dir=build
  scripts/build.sh || fail "building failed (scripts/build.sh)"
fi

# A Wine prefix of this run's own, with one Wine server and its services for
# the whole run (otherwise each test process starts them afresh: 3 s idle, 20 s
# beside a build). Made after the test server started: the Wine desktop
# process started before it did not live to the first test.
prepare_wine() {
  scripts/install-deps.sh wine wine64 || fail "installing Wine failed (scripts/install-deps.sh wine wine64)"
  wine_prefix="$(mktemp -d /tmp/quelmar-test-wine.XXXXXX)" || fail "making a Wine prefix folder failed (mktemp)"
  export WINEPREFIX="$wine_prefix"
  export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Qt on Windows logs to the debugger when the program has no console
  # window of its own, as under ctest: its messages belong in the test log.
  export QT_FORCE_STDERR_LOGGING=1
  wineserver -p || fail "starting the Wine server failed (wineserver -p)"
  wineboot -i >/dev/null 2>&1 || fail "preparing the Wine prefix failed (wineboot -i)"
}

wine_prefix=""
port="${QUELMAR_TEST_PORT:-25432}" # below the ephemeral port range
dir="$(mktemp -d /tmp/quelmar-test-pg.XXXXXX)" || fail "making a folder for the test server failed (mktemp)"
cleanup() {
  scripts/test-db.sh stop "$dir" >/dev/null 2>&1 || true
  # Only the run's own prefix, never one the caller's environment names.
  if [ -n "$wine_prefix" ]; then
    WINEPREFIX="$wine_prefix" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$wine_prefix"
  fi
}
trap cleanup EXIT
# Taken whole first: a failed start must stop the run, not leave the tests
# without a server.
server_lines="$(scripts/test-db.sh start "$dir" "$port")" \
  || fail "starting the test server failed (scripts/test-db.sh start $dir $port)"
eval "$(grep '^export ' <<<"$server_lines")"

# No GSSAPI encryption probe in the tests (tests/CMakeLists.txt says why;
# ctest sets it for every test, this for anything else the run starts).
export PGGSSENCMODE=disable

if ((windows)); then
  prepare_wine
  # Wine once failed to start a test process at all (0.01 s, no output; it
  # passed on each of five runs after): such a test is started a second
  # time. One that fails twice fails the run.
  ctest_args=(--repeat until-pass:2 "${ctest_args[@]}")
fi

status=0
ctest --test-dir "$build_dir" --output-on-failure --timeout 600 -j1 "${ctest_args[@]}" || status=$?
exit "$status"
