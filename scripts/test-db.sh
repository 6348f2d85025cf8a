#!/usr/bin/env bash
# Throwaway PostgreSQL server for the test suite.
#
#   eval "$(scripts/test-db.sh start DIR PORT)"
#   scripts/test-db.sh stop DIR
#
# start: starts a cluster in DIR on 127.0.0.1:PORT (scripts/pg-cluster.sh) and
#        (re)creates the database "quelmar_template" holding the ERP test
#        schema (tests/sql/erp_schema.sql) and the program's tables
#        (sql/quelmar_extension_tables.sql). Tests copy it with
#        CREATE DATABASE ... TEMPLATE quelmar_template; no session stays
#        connected to it. Status goes to stderr; stdout carries only the
#        export lines for PGHOST, PGPORT, PGUSER, PGPASSWORD and
#        QUELMAR_TEST_TEMPLATE. The maintenance database is "postgres".
# stop:  stops the cluster and removes DIR.
#
# Password: QUELMAR_PG_PASSWORD (default "quelmar-test").
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/.." && pwd)"
TEMPLATE_DB=quelmar_template
PG_PASSWORD="${QUELMAR_PG_PASSWORD:-quelmar-test}"

say() { printf 'test-db: %s\n' "$*" >&2; }
die() { printf 'test-db: error: %s\n' "$*" >&2; exit 1; }

usage() {
    cat >&2 <<'EOF'
usage: test-db.sh start DIR PORT
       test-db.sh stop DIR
EOF
    exit 2
}

# shellcheck source=scripts/pg-common.sh
. "$HERE/pg-common.sh"

cmd_start() {
    [ "$#" -eq 2 ] || usage
    local dir="$1" port="$2" psql_bin
    "$HERE/pg-cluster.sh" start "$dir" "$port" >&2
    psql_bin="$(find_psql)" || die "psql not found"

    export PGHOST=127.0.0.1 PGPORT="$port" PGUSER=quelmar PGPASSWORD="$PG_PASSWORD"
    export PGCONNECT_TIMEOUT=10
    unset PGDATABASE PGSERVICE PGOPTIONS
    local psql=("$psql_bin" -X -q -v ON_ERROR_STOP=1)

    say "creating database $TEMPLATE_DB"
    "${psql[@]}" -d postgres >&2 <<EOF
SET client_min_messages = warning;
SELECT format('ALTER DATABASE %I IS_TEMPLATE false', datname)
FROM pg_database WHERE datname = '$TEMPLATE_DB' AND datistemplate \gexec
DROP DATABASE IF EXISTS $TEMPLATE_DB WITH (FORCE);
CREATE DATABASE $TEMPLATE_DB TEMPLATE template0 ENCODING 'UTF8';
EOF
    "${psql[@]}" -d "$TEMPLATE_DB" \
        -f "$ROOT/tests/sql/erp_schema.sql" \
        -f "$ROOT/sql/quelmar_extension_tables.sql" >&2
    "${psql[@]}" -d postgres -c "ALTER DATABASE $TEMPLATE_DB IS_TEMPLATE true" >&2
    say "ready: 127.0.0.1:$port, template database $TEMPLATE_DB"

    printf 'export PGHOST=127.0.0.1\n'
    printf 'export PGPORT=%q\n' "$port"
    printf 'export PGUSER=quelmar\n'
    printf 'export PGPASSWORD=%q\n' "$PG_PASSWORD"
    printf 'export QUELMAR_TEST_TEMPLATE=%q\n' "$TEMPLATE_DB"
}

cmd_stop() {
    [ "$#" -eq 1 ] || usage
    local dir="$1"
    "$HERE/pg-cluster.sh" stop "$dir" >&2
    if [ ! -e "$dir" ]; then
        return 0
    fi
    # Remove only a folder that pg-cluster.sh set up (or an empty one).
    if [ -f "$dir/.quelmar-pg-cluster" ] || [ -z "$(ls -A "$dir")" ]; then
        rm -rf -- "$dir"
        say "removed $dir"
    else
        die "$dir does not look like a test cluster folder; not removing it"
    fi
}

dispatch_start_stop "$@"
