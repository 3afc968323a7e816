#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests.
#   pg-test-server.sh start DIR   - initialise and start a server in DIR (created, must not exist or be empty);
#                                   writes DIR/env with `export TOLLHAVEN_TEST_PG=...` and, for a role that
#                                   must give its password, `export TOLLHAVEN_TEST_PG_GUARDED=...`; with a
#                                   connection pooler (pgbouncer) in front of it in session and in transaction
#                                   mode, each on a port of its own, `export TOLLHAVEN_TEST_PGBOUNCER_SESSION=...`
#                                   and `export TOLLHAVEN_TEST_PGBOUNCER_TRANSACTION=...`
#   pg-test-server.sh stop DIR    - stop them and wait until they are gone
# PostgreSQL and pgbouncer refuse to run as root, so as root everything runs as the postgres user.
set -euo pipefail

cmd=${1:-}; dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bindir/initdb" ] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

free_port() {
    local p
    for _ in $(seq 1 200); do
        p=$(( 20000 + RANDOM % 40000 ))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return 0; fi
    done
    return 1
}

case "$cmd" in
start)
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$dir"; fi
    chmod 700 "$dir"
    as_owner "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; exit 1; }
    # A port found free can be taken by another test's server or proxy before this one binds it: such a start is
    # tried again on another port, any other failure is told.
    for attempt in 1 2 3 4 5; do
        port=$(free_port)
        as_owner sh -c ": >'$dir/server.log'"
        if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
            -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
            start >/dev/null; then
            break
        fi
        if [ "$attempt" -eq 5 ] || ! grep -q "could not create any TCP/IP sockets" "$dir/server.log"; then
            cat "$dir/server.log" >&2
            exit 1
        fi
    done
    psql=("$bindir/psql" -h "$dir" -p "$port" -U postgres -v ON_ERROR_STOP=1 -q)
    as_owner "${psql[@]}" -d postgres -c "CREATE ROLE th_test LOGIN SUPERUSER PASSWORD 'th_test'" \
        -c "CREATE DATABASE th_test OWNER th_test" \
        -c "CREATE ROLE th_guarded LOGIN SUPERUSER PASSWORD 'th_guarded'"
    # The one role that must give its password: every other login is trusted.
    hba="$dir/data/pg_hba.conf"
    as_owner sh -c "{ printf 'host all th_guarded 127.0.0.1/32 scram-sha-256\nlocal all th_guarded scram-sha-256\n'; \
        cat '$hba'; } >'$hba.new' && mv '$hba.new' '$hba'"
    as_owner "$bindir/pg_ctl" -D "$dir/data" reload >/dev/null
    conn="host=127.0.0.1 port=$port dbname=th_test user=th_test password=th_test"
    guarded="host=127.0.0.1 port=$port dbname=th_test user=th_guarded password=th_guarded"
    printf 'export TOLLHAVEN_TEST_PG=%q\nexport TOLLHAVEN_TEST_PG_GUARDED=%q\n' "$conn" "$guarded" >"$dir/env"
    echo "PostgreSQL test server on 127.0.0.1:$port ($dir)"
    # The poolers pass every database through to the server and trust the test role, as the server does.
    pgbouncer=$(command -v pgbouncer || ls /usr/sbin/pgbouncer 2>/dev/null || true)
    [ -n "$pgbouncer" ] || { echo "pgbouncer not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
    as_owner sh -c "printf '\"th_test\" \"th_test\"\n' >'$dir/pgbouncer-users.txt'"
    for mode in session transaction; do
        bport=$(free_port)
        printf '%s\n' "[databases]" "* = host=127.0.0.1 port=$port" "[pgbouncer]" "listen_addr = 127.0.0.1" \
            "listen_port = $bport" "unix_socket_dir =" "auth_type = trust" "auth_file = $dir/pgbouncer-users.txt" \
            "pool_mode = $mode" "max_client_conn = 500" "default_pool_size = 50" \
            "ignore_startup_parameters = extra_float_digits" "logfile = $dir/pgbouncer-$mode.log" \
            "pidfile = $dir/pgbouncer-$mode.pid" | as_owner sh -c "cat >'$dir/pgbouncer-$mode.ini'"
        as_owner "$pgbouncer" -d -q "$dir/pgbouncer-$mode.ini" \
            || { cat "$dir/pgbouncer-$mode.log" >&2 2>/dev/null || true; exit 1; }
        for _ in $(seq 1 100); do
            if (exec 3<>"/dev/tcp/127.0.0.1/$bport") 2>/dev/null; then break; fi
            sleep 0.1
        done
        upper=$(echo "$mode" | tr '[:lower:]' '[:upper:]')
        printf 'export TOLLHAVEN_TEST_PGBOUNCER_%s=%q\n' "$upper" \
            "host=127.0.0.1 port=$bport dbname=th_test user=th_test password=th_test" >>"$dir/env"
        echo "pgbouncer ($mode mode) on 127.0.0.1:$bport"
    done
    ;;
stop)
    for mode in session transaction; do
        bpidfile="$dir/pgbouncer-$mode.pid"
        [ -f "$bpidfile" ] || continue
        bpid=$(head -n 1 "$bpidfile")
        kill -INT "$bpid" 2>/dev/null || true
        for _ in $(seq 1 100); do kill -0 "$bpid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$bpid" 2>/dev/null || true
    done
    pidfile="$dir/data/postmaster.pid"
    if [ -f "$pidfile" ]; then
        pid=$(head -n 1 "$pidfile")
        kill -INT "$pid" 2>/dev/null || true
        for _ in $(seq 1 300); do [ -f "$pidfile" ] || break; sleep 0.1; done
        if [ -f "$pidfile" ]; then kill -QUIT "$pid" 2>/dev/null || true; sleep 1; fi
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
