#!/usr/bin/env bash
# The test command: installs, builds, starts a throwaway PostgreSQL server,
# runs every test against it and stops it again, also when tests fail.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

port="${QUELMAR_TEST_PORT:-25432}" # below the ephemeral port range
dir="$(mktemp -d /tmp/quelmar-test-pg.XXXXXX)"
cleanup() { scripts/test-db.sh stop "$dir" >/dev/null 2>&1 || true; }
trap cleanup EXIT
eval "$(scripts/test-db.sh start "$dir" "$port" | grep '^export ')"

status=0
ctest --test-dir build --output-on-failure --timeout 600 -j1 || status=$?
exit "$status"
