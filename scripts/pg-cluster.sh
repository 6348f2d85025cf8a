#!/usr/bin/env bash
# Start or stop a throwaway local PostgreSQL cluster for development and tests.
#
#   scripts/pg-cluster.sh start DIR PORT
#   scripts/pg-cluster.sh stop DIR
#
# start: creates a cluster in DIR when there is none, then starts it unless it
#        is already running. Superuser login "quelmar", password from the
#        environment variable QUELMAR_PG_PASSWORD (default "quelmar-test"),
#        password (scram-sha-256) required on TCP and on the Unix socket,
#        listening on 127.0.0.1:PORT only.
# stop:  fast shutdown when running; no error when nothing runs.
#
# Layout of DIR:
#   DIR/data/        the cluster (PGDATA)
#   DIR/socket/      private Unix socket folder (mode 700)
#   DIR/server.log   server log
#
# Run as root the server runs as the "postgres" OS user (initdb refuses root);
# otherwise it runs as the calling user. Installs the PostgreSQL server with
# apt-get when none is found. Prefer a DIR under /tmp or /var/tmp.
set -euo pipefail

PG_SUPERUSER=quelmar
PG_PASSWORD="${QUELMAR_PG_PASSWORD:-quelmar-test}"
MARKER=.quelmar-pg-cluster

# shellcheck source=scripts/pg-common.sh
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/pg-common.sh"

say() { printf 'pg-cluster: %s\n' "$*"; }
die() { printf 'pg-cluster: error: %s\n' "$*" >&2; exit 1; }

usage() {
    cat >&2 <<'EOF'
usage: pg-cluster.sh start DIR PORT
       pg-cluster.sh stop DIR
EOF
    exit 2
}

is_root() { [ "$(id -u)" -eq 0 ]; }

as_root() {
    if is_root; then "$@"
    elif command -v sudo >/dev/null 2>&1; then sudo "$@"
    else die "need root (or sudo) to run: $*"
    fi
}

find_bindir() {
    local d cands=()
    d="$(pg_config --bindir 2>/dev/null || true)"
    [ -n "$d" ] && cands+=("$d")
    cands+=(/usr/lib/postgresql/15/bin)
    while IFS= read -r d; do
        [ -d "$d" ] && cands+=("$d")
    done < <(printf '%s\n' /usr/lib/postgresql/*/bin | sort -V -r)
    for d in "${cands[@]}"; do
        if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ] && [ -x "$d/postgres" ]; then
            printf '%s\n' "$d"
            return 0
        fi
    done
    return 1
}

ensure_server_installed() {
    if BINDIR="$(find_bindir)"; then return 0; fi
    say "PostgreSQL server not found, installing postgresql-15 with apt-get"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y postgresql-15 postgresql-client-15
    BINDIR="$(find_bindir)" || die "PostgreSQL server binaries still not found after installation"
}

# Absolute path of DIR without requiring it to exist.
abspath() {
    case "$1" in
        /*) printf '%s\n' "$1" ;;
        *)  printf '%s/%s\n' "$(pwd)" "$1" ;;
    esac
}

# Hand files to the server user (only needed when running as root).
chown_server() {
    if is_root; then chown "$SERVER_USER": "$@"; fi
}

# Run a command as the OS user that owns (or is to own) the cluster.
run_as_server() {
    if is_root && [ "$SERVER_USER" != root ]; then
        runuser -u "$SERVER_USER" -- "$@"
    else
        "$@"
    fi
}

# As root, make sure the server user can reach DIR: add the search (x) bit
# for others on any ancestor folder that the server user cannot traverse.
ensure_traversable() {
    local target="$1" path="" part
    if ! is_root || [ "$SERVER_USER" = root ]; then return 0; fi
    IFS='/' read -r -a parts <<<"${target#/}"
    for part in "${parts[@]}"; do
        if [ -z "$part" ]; then continue; fi
        path="$path/$part"
        [ -d "$path" ] || break
        if ! runuser -u "$SERVER_USER" -- test -x "$path"; then
            say "granting search permission on $path so that $SERVER_USER can reach the cluster"
            chmod o+x "$path"
        fi
    done
}

pg_running() {
    [ -f "$DATA/PG_VERSION" ] || return 1
    run_as_server "$BINDIR/pg_ctl" status -D "$DATA" >/dev/null 2>&1
}

write_settings() {
    local conf="$DATA/quelmar_cluster.conf"
    cat >"$conf" <<EOF
# Written by pg-cluster.sh on every start; edit the script, not this file.
listen_addresses = '127.0.0.1'
port = $PORT
unix_socket_directories = '$SOCKDIR'
unix_socket_permissions = 0700
password_encryption = 'scram-sha-256'
fsync = off
synchronous_commit = off
full_page_writes = off
max_wal_size = '4GB'
shared_buffers = '256MB'
maintenance_work_mem = '256MB'
logging_collector = off
log_min_messages = warning
EOF
    chown_server "$conf"
    chmod 600 "$conf"
    if ! grep -q "^include_if_exists = 'quelmar_cluster.conf'" "$DATA/postgresql.conf"; then
        printf "\ninclude_if_exists = 'quelmar_cluster.conf'\n" >>"$DATA/postgresql.conf"
    fi
}

init_cluster() {
    local pwfile locale_opts locales
    say "creating cluster in $DATA (superuser $PG_SUPERUSER)"
    mkdir -p "$DIR"
    chown_server "$DIR"
    chmod 700 "$DIR"
    pwfile="$DIR/.initdb-pw"
    (umask 077; printf '%s\n' "$PG_PASSWORD" >"$pwfile")
    chown_server "$pwfile"
    # The list is read whole before it is searched: grep -q leaving at the
    # first match would end locale with SIGPIPE, and pipefail would then take
    # the other branch.
    locales="$(locale -a 2>/dev/null || true)"
    if grep -qix 'c\.utf-\?8' <<<"$locales"; then
        locale_opts=(--locale=C.UTF-8)
    else
        locale_opts=(--no-locale)
    fi
    if ! run_as_server "$BINDIR/initdb" -D "$DATA" -U "$PG_SUPERUSER" --pwfile="$pwfile" \
            -E UTF8 "${locale_opts[@]}" \
            --auth-host=scram-sha-256 --auth-local=scram-sha-256 >"$DIR/initdb.log" 2>&1; then
        rm -f "$pwfile"
        cat "$DIR/initdb.log" >&2
        die "initdb failed"
    fi
    rm -f "$pwfile"
    chown_server "$DIR/initdb.log"
}

cmd_start() {
    [ "$#" -eq 2 ] || usage
    DIR="$(abspath "$1")"
    PORT="$2"
    case "$PORT" in ''|*[!0-9]*) die "PORT must be a number: $PORT" ;; esac
    if [ "$PORT" -lt 1 ] || [ "$PORT" -gt 65535 ]; then die "PORT out of range: $PORT"; fi
    [ "$DIR" != / ] || die "refusing to use / as cluster folder"
    DATA="$DIR/data"
    SOCKDIR="$DIR/socket"
    # The socket path (folder + "/.s.PGSQL.PORT") must fit in a sockaddr_un.
    [ "${#SOCKDIR}" -le 90 ] || die "DIR path too long for a Unix socket: $DIR (use a shorter path, e.g. under /tmp)"

    ensure_server_installed

    if [ -f "$DATA/PG_VERSION" ]; then
        SERVER_USER="$(stat -c %U "$DATA")"
    elif is_root; then
        id postgres >/dev/null 2>&1 || die "OS user 'postgres' not found (it comes with the postgresql-common package)"
        SERVER_USER=postgres
    else
        SERVER_USER="$(id -un)"
    fi

    if [ -d "$DIR" ] && [ -n "$(ls -A "$DIR" 2>/dev/null)" ] && [ ! -f "$DATA/PG_VERSION" ] \
            && [ ! -f "$DIR/$MARKER" ]; then
        die "$DIR exists, is not empty and holds no cluster of ours; choose another folder"
    fi

    mkdir -p "$DIR"
    ensure_traversable "$DIR"
    chown_server "$DIR"
    chmod 700 "$DIR"
    touch "$DIR/$MARKER"

    if [ ! -f "$DATA/PG_VERSION" ]; then
        init_cluster
    fi

    if pg_running; then
        say "already running ($DATA)"
        return 0
    fi

    mkdir -p "$SOCKDIR"
    chown_server "$SOCKDIR"
    chmod 700 "$SOCKDIR"
    write_settings
    touch "$DIR/server.log"
    chown_server "$DIR/server.log" "$DIR/$MARKER"

    say "starting server on 127.0.0.1:$PORT ($DATA)"
    if ! run_as_server "$BINDIR/pg_ctl" start -w -t 120 -D "$DATA" -l "$DIR/server.log" >/dev/null; then
        tail -n 30 "$DIR/server.log" >&2 || true
        die "server failed to start; see $DIR/server.log"
    fi
    say "running: host=127.0.0.1 port=$PORT user=$PG_SUPERUSER"
}

cmd_stop() {
    [ "$#" -eq 1 ] || usage
    DIR="$(abspath "$1")"
    DATA="$DIR/data"
    if [ ! -f "$DATA/PG_VERSION" ]; then
        say "no cluster in $DIR, nothing to stop"
        return 0
    fi
    BINDIR="$(find_bindir)" || die "PostgreSQL server binaries not found"
    SERVER_USER="$(stat -c %U "$DATA")"
    if ! pg_running; then
        say "not running ($DATA)"
        return 0
    fi
    say "stopping server ($DATA)"
    run_as_server "$BINDIR/pg_ctl" stop -D "$DATA" -m fast -w -t 120 >/dev/null
    say "stopped"
}

dispatch_start_stop "$@"
