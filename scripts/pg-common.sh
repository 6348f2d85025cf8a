# Shared by the scripts that talk to a local PostgreSQL cluster; sourced, not run.

# Prints the path of psql: the server's own bin folder first, then the PATH.
find_psql() {
    local d
    for d in "$(pg_config --bindir 2>/dev/null || true)" /usr/lib/postgresql/15/bin; do
        if [ -n "$d" ] && [ -x "$d/psql" ]; then printf '%s\n' "$d/psql"; return 0; fi
    done
    command -v psql || return 1
}
