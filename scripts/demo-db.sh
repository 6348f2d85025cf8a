#!/usr/bin/env bash
# Persistent local demo database for trying Quelmar2023 by hand.
#
#   scripts/demo-db.sh start    start the demo server; create and fill the
#                               database "tavolix_demo" the first time
#   scripts/demo-db.sh stop     stop the demo server (data is kept)
#   scripts/demo-db.sh reset    start the server if needed, drop the database
#                               and fill it again (fresh dates relative to today)
#
# Environment:
#   QUELMAR_DEMO_DIR     cluster folder          (default /var/tmp/quelmar-demo-pg)
#   QUELMAR_DEMO_PORT    TCP port on 127.0.0.1   (default 65432)
#   QUELMAR_DEMO_ITEMS   reported items          (default 400)
#   QUELMAR_DEMO_OTHER_ITEMS  items of other kinds (default a fifth of the
#                        reported items, at least 20)
#   QUELMAR_DEMO_MONTHS  months of history       (default 24)
#   QUELMAR_DEMO_LINES   sales lines per month   (default 600)
#   QUELMAR_DEMO_NUMBER_TYPE  type of the movement lines' quantity and net
#                        amount: "numeric" (default) or "double precision";
#                        an ERP may store either
#   QUELMAR_DEMO_INDEXES 1: also load sql/quelmar_optional_indexes.sql (the
#                        optional indexes an ERP administrator may add), on
#                        "start" into a reused database too; anything else
#                        (default): the database gets no such index, as a
#                        real ERP without the script. Indexes loaded before
#                        stay until dropped (see the README's "Benchmarks").
#   QUELMAR_PG_PASSWORD  password of login "quelmar" (default "quelmar-test";
#                        fixed when the cluster is first created)
# The sizes apply when the database is (re)filled; "start" reuses a filled
# database whatever the sizes.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/.." && pwd)"

DEMO_DIR="${QUELMAR_DEMO_DIR:-/var/tmp/quelmar-demo-pg}"
DEMO_PORT="${QUELMAR_DEMO_PORT:-65432}"
DEMO_ITEMS="${QUELMAR_DEMO_ITEMS:-400}"
DEMO_MONTHS="${QUELMAR_DEMO_MONTHS:-24}"
DEMO_LINES="${QUELMAR_DEMO_LINES:-600}"
DEMO_OTHER_ITEMS="${QUELMAR_DEMO_OTHER_ITEMS:-}"
DEMO_INDEXES="${QUELMAR_DEMO_INDEXES:-0}"
DEMO_NUMBER_TYPE="${QUELMAR_DEMO_NUMBER_TYPE:-numeric}"
PG_PASSWORD="${QUELMAR_PG_PASSWORD:-quelmar-test}"
DB=tavolix_demo
MARKER="$DEMO_DIR/$DB.loaded"

say() { printf 'demo-db: %s\n' "$*"; }
die() { printf 'demo-db: error: %s\n' "$*" >&2; exit 1; }

usage() {
    cat >&2 <<'EOF'
usage: demo-db.sh start|stop|reset
EOF
    exit 2
}

for v in DEMO_PORT DEMO_ITEMS DEMO_MONTHS DEMO_LINES; do
    case "${!v}" in ''|*[!0-9]*) die "QUELMAR_$v must be a whole number: '${!v}'" ;; esac
done
case "$DEMO_OTHER_ITEMS" in *[!0-9]*) die "QUELMAR_DEMO_OTHER_ITEMS must be a whole number: '$DEMO_OTHER_ITEMS'" ;; esac
case "$DEMO_NUMBER_TYPE" in
    numeric|'double precision') ;;
    *) die "QUELMAR_DEMO_NUMBER_TYPE must be numeric or double precision: '$DEMO_NUMBER_TYPE'" ;;
esac

# shellcheck source=scripts/pg-common.sh
. "$HERE/pg-common.sh"

start_server() {
    "$HERE/pg-cluster.sh" start "$DEMO_DIR" "$DEMO_PORT"
    PSQL_BIN="$(find_psql)" || die "psql not found"
    export PGHOST=127.0.0.1 PGPORT="$DEMO_PORT" PGUSER=quelmar PGPASSWORD="$PG_PASSWORD"
    export PGCONNECT_TIMEOUT=10
    unset PGDATABASE PGSERVICE PGOPTIONS
    PSQL=("$PSQL_BIN" -X -q -v ON_ERROR_STOP=1)
}

db_exists() {
    [ "$("${PSQL[@]}" -d postgres -Atc "SELECT 1 FROM pg_database WHERE datname = '$DB'")" = 1 ]
}

load_db() {
    local t0 t1
    rm -f "$MARKER"
    local other=()
    [ -n "$DEMO_OTHER_ITEMS" ] && other=(-v other_items="$DEMO_OTHER_ITEMS")
    say "creating database $DB (items=$DEMO_ITEMS${DEMO_OTHER_ITEMS:+ other_items=$DEMO_OTHER_ITEMS} months=$DEMO_MONTHS lines_per_month=$DEMO_LINES number_type=$DEMO_NUMBER_TYPE)"
    "${PSQL[@]}" -d postgres <<EOF
SET client_min_messages = warning;
DROP DATABASE IF EXISTS $DB WITH (FORCE);
CREATE DATABASE $DB TEMPLATE template0 ENCODING 'UTF8';
EOF
    t0=$(date +%s%N)
    "${PSQL[@]}" -d "$DB" -f "$ROOT/tests/sql/erp_schema.sql" -f "$ROOT/sql/quelmar_extension_tables.sql"
    "${PSQL[@]}" -d "$DB" -v items="$DEMO_ITEMS" "${other[@]}" -v months="$DEMO_MONTHS" \
        -v lines_per_month="$DEMO_LINES" -v number_type="$DEMO_NUMBER_TYPE" -f "$ROOT/scripts/demo-data.sql"
    t1=$(date +%s%N)
    printf 'generated=%s items=%s other_items=%s months=%s lines_per_month=%s number_type=%s\n' \
        "$(date +%F)" "$DEMO_ITEMS" "${DEMO_OTHER_ITEMS:-default}" "$DEMO_MONTHS" "$DEMO_LINES" \
        "${DEMO_NUMBER_TYPE// /_}" >"$MARKER"
    say "database $DB filled in $(( (t1 - t0) / 1000000000 )).$(printf '%03d' $(( (t1 - t0) / 1000000 % 1000 ))) s"
}

# The optional indexes, only when asked for.
maybe_load_indexes() {
    [ "$DEMO_INDEXES" = 1 ] || return 0
    say "loading the optional indexes (sql/quelmar_optional_indexes.sql)"
    "${PSQL[@]}" -d "$DB" -f "$ROOT/sql/quelmar_optional_indexes.sql"
}

optional_indexes_present() {
    "${PSQL[@]}" -d "$DB" -Atc "SELECT count(*) FROM pg_indexes
        WHERE schemaname = current_schema() AND indexname IN ('quelmar_raktar_mozgas_fej_kod_idx',
              'quelmar_raktar_mozgas_fej_kelte_idx', 'quelmar_bizonylatszoveg_fej_fej_kod_idx')"
}

# The types the movement lines' quantity and amount have in the database.
number_types() {
    "${PSQL[@]}" -d "$DB" -Atc "SELECT string_agg(column_name || ' ' || data_type, ', ' ORDER BY column_name)
        FROM information_schema.columns WHERE table_schema = current_schema()
        AND table_name = 'raktar_mozgas' AND column_name IN ('mennyiseg', 'netto_osszeg_huf')"
}

print_facts() {
    local generated=""
    [ -f "$MARKER" ] && generated="$(sed -n 's/^generated=\([^ ]*\).*/\1/p' "$MARKER")"
    cat <<EOF
demo-db: demo database ready${generated:+ (data generated on $generated; scripts/demo-db.sh reset refreshes the dates)}
  host      127.0.0.1
  port      $DEMO_PORT
  database  $DB ($(optional_indexes_present) of the 3 optional indexes; $(number_types);
            $("${PSQL[@]}" -d "$DB" -Atc "SELECT pg_size_pretty(pg_database_size(current_database()))"))
  user      quelmar
  password  $PG_PASSWORD
  psql:     PGPASSWORD='$PG_PASSWORD' psql -h 127.0.0.1 -p $DEMO_PORT -U quelmar -d $DB
  Tavolix.ini:
    [DataBase]
    Host=127.0.0.1
    Database=$DB
    Protocol=postgresql-8
    User=quelmar
    Password=$PG_PASSWORD
    Port=$DEMO_PORT
EOF
}

cmd="${1:-}"
[ "$#" -eq 1 ] || usage
case "$cmd" in
    start)
        start_server
        if [ -f "$MARKER" ] && db_exists; then
            say "reusing database $DB ($(cat "$MARKER"))"
        else
            load_db
        fi
        maybe_load_indexes
        print_facts
        ;;
    reset)
        start_server
        load_db
        maybe_load_indexes
        print_facts
        ;;
    stop)
        "$HERE/pg-cluster.sh" stop "$DEMO_DIR"
        ;;
    *)
        usage
        ;;
esac
