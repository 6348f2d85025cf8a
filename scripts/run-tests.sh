#!/usr/bin/env bash
# The test command: installs, builds, starts a throwaway PostgreSQL server,
# runs every test against it and stops it again, also when tests fail.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { printf 'run-tests: error: %s\n' "$*" >&2; exit 1; }

scripts/install-deps.sh || fail "installing the packages failed (scripts/install-deps.sh)"
scripts/build.sh || fail "building failed (scripts/build.sh)"

port="${QUELMAR_TEST_PORT:-25432}" # below the ephemeral port range
dir="$(mktemp -d /tmp/quelmar-test-pg.XXXXXX)" || fail "making a folder for the test server failed (mktemp)"
cleanup() { scripts/test-db.sh stop "$dir" >/dev/null 2>&1 || true; }
trap cleanup EXIT
# Taken whole first: a failed start must stop the run, not leave the tests
# without a server.
server_lines="$(scripts/test-db.sh start "$dir" "$port")" \
  || fail "starting the test server failed (scripts/test-db.sh start $dir $port)"
eval "$(grep '^export ' <<<"$server_lines")"

status=0
ctest --test-dir build --output-on-failure --timeout 600 -j1 || status=$?
exit "$status"
