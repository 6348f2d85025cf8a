# Shared by the scripts that talk to a local PostgreSQL cluster; sourced, not run.

# Prints the path of psql: the server's own bin folder first, then the PATH.
find_psql() {
    local d
    for d in "$(pg_config --bindir 2>/dev/null || true)" /usr/lib/postgresql/15/bin; do
        if [ -n "$d" ] && [ -x "$d/psql" ]; then printf '%s\n' "$d/psql"; return 0; fi
    done
    command -v psql || return 1
}

# Runs cmd_start or cmd_stop of the sourcing script with the remaining
# arguments, or its usage for anything else.
dispatch_start_stop() {
    [ "$#" -ge 1 ] || usage
    local cmd="$1"; shift
    case "$cmd" in
        start) cmd_start "$@" ;;
        stop)  cmd_stop "$@" ;;
        *)     usage ;;
    esac
}
