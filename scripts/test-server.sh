#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests, so that they never touch a server they did not start:
# a data folder, a socket folder and a port of its own, no TCP, local connections trusted (but for
# the role quorvane_password, which a test makes to be asked for its password).
#   scripts/test-server.sh start DIR   makes and starts it; DIR/url then holds the libpq URL of its
#                                      postgres database (superuser quorvane)
#   scripts/test-server.sh stop DIR    stops it at once and removes DIR
# A cluster still in DIR is stopped before a new one starts. PostgreSQL refuses to run as root, so as
# root the server runs as the postgres system user. When that user cannot reach DIR, or DIR's path is
# too long for a Unix socket name, the cluster lives in a folder of its own under /tmp and DIR points
# to it. Quiet on success; errors go to stderr with a non-zero exit.
set -euo pipefail

fail() {
    echo "test-server: $*" >&2
    exit 1
}

[[ $# -eq 2 && ($1 == start || $1 == stop) && -n $2 ]] || fail "usage: $0 start|stop DIR"
action=$1
dir=$2
[[ $dir == /* ]] || dir="$PWD/$dir"
dir=${dir%/}
# Marks a folder as ours, so that stop never removes a folder it was pointed at by mistake.
marker=.quorvane-test-server
# The server programs need not be able to read the caller's working folder.
cd /

as_server=()
if [[ $(id -u) -eq 0 ]]; then
    id postgres >/dev/null 2>&1 || fail "as root, the server runs as the postgres system user, and there is none"
    as_server=(runuser -u postgres --)
fi

# The newest server installed: Debian keeps each major version in /usr/lib/postgresql/N/bin.
server_bindir() {
    local candidate best=""
    while IFS= read -r candidate; do
        [[ -x $candidate/initdb && -x $candidate/pg_ctl ]] && best=$candidate
    done < <(printf '%s\n' /usr/lib/postgresql/*/bin | sort -V)
    if [[ -z $best ]] && command -v pg_config >/dev/null; then
        candidate=$(pg_config --bindir)
        [[ -x $candidate/initdb && -x $candidate/pg_ctl ]] && best=$candidate
    fi
    if [[ -z $best ]] && command -v initdb >/dev/null; then
        best=$(dirname "$(command -v initdb)")
    fi
    [[ -n $best ]] || fail "no PostgreSQL server is installed (scripts/deps.sh --tests installs it)"
    echo "$best"
}

# Whether a Unix socket or a TCP listener on this machine already uses the port number.
port_in_use() {
    local port=$1 hex
    printf -v hex '%04X' "$port"
    grep -qE "/\.s\.PGSQL\.$port\$" /proc/net/unix 2>/dev/null && return 0
    [[ -e /tmp/.s.PGSQL.$port || -e /run/postgresql/.s.PGSQL.$port ]] && return 0
    awk -v port=":$hex" '$4 == "0A" && substr($2, length($2) - 4) == port { found = 1 } END { exit !found }' \
        /proc/net/tcp /proc/net/tcp6 2>/dev/null && return 0
    return 1
}

# Below the kernel's ephemeral ports, from a random base, so that two clusters starting at once
# (a build and its sanitizer build) rarely try the same number.
free_port() {
    local base=$((20000 + RANDOM % 10000)) port i
    for ((i = 0; i < 200; i++)); do
        port=$((base + i))
        port_in_use "$port" || {
            echo "$port"
            return
        }
    done
    fail "no free port number between $base and $((base + 199))"
}

# Percent-encodes a value for a libpq URL's query; slashes may stay as they are.
url_encode() {
    local LC_ALL=C value=$1 out="" c i
    for ((i = 0; i < ${#value}; i++)); do
        c=${value:i:1}
        case $c in
        [A-Za-z0-9._~/-]) out+=$c ;;
        *) printf -v c '%%%02X' "'$c" && out+=$c ;;
        esac
    done
    echo "$out"
}

# The folder that holds the cluster's data and socket: DIR itself, or the one DIR points to.
cluster_home() {
    if [[ -f $dir/cluster ]]; then
        cat "$dir/cluster"
    else
        echo "$dir"
    fi
}

stop() {
    [[ -e $dir ]] || return 0
    [[ -e $dir/$marker ]] || fail "$dir was not made by this script; leaving it alone"
    local home pid bindir
    home=$(cluster_home)
    if [[ -f $home/data/postmaster.pid ]]; then
        bindir=$(server_bindir)
        "${as_server[@]}" "$bindir/pg_ctl" -D "$home/data" -m immediate -w stop >/dev/null 2>&1 || true
        pid=$(head -n 1 "$home/data/postmaster.pid" 2>/dev/null || true)
        if [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null && grep -q postgres "/proc/$pid/comm" 2>/dev/null; then
            fail "the server of $home/data (process $pid) did not stop"
        fi
    fi
    if [[ $home != "$dir" && $home == /tmp/quorvane-test-server.* ]]; then
        rm -rf "$home"
    fi
    rm -rf "$dir"
}

# Runs a server program as the server's user, its output kept in the cluster's log for when it fails.
run_quietly() {
    "${as_server[@]}" "$@" >>"$home/setup.log" 2>&1 || {
        cat "$home/setup.log" "$home/server.log" >&2 2>/dev/null || true
        fail "$(basename "$1") failed"
    }
}

start() {
    if [[ -e $dir/$marker ]]; then
        stop
    elif [[ -e $dir && -n $(ls -A "$dir") ]]; then
        fail "$dir is not empty and was not made by this script"
    fi
    mkdir -p "$dir"
    chmod 700 "$dir"
    touch "$dir/$marker"

    home=$dir
    local reachable=yes
    if [[ ${#as_server[@]} -gt 0 ]]; then
        chown postgres: "$dir"
        "${as_server[@]}" test -w "$dir" -a -x "$dir" || reachable=no
    fi
    # A socket's name holds at most 107 bytes; a folder name the server's settings take unquoted.
    if [[ $reachable == no || $((${#dir} + 20)) -gt 107 || ! $dir =~ ^[A-Za-z0-9/._+-]+$ ]]; then
        home=$(mktemp -d /tmp/quorvane-test-server.XXXXXX)
        [[ ${#as_server[@]} -eq 0 ]] || chown postgres: "$home"
        echo "$home" >"$dir/cluster"
    fi

    local bindir port url
    bindir=$(server_bindir)
    port=$(free_port)
    run_quietly "$bindir/initdb" -D "$home/data" -U quorvane -E UTF8 --locale=C --auth=trust --no-sync
    # The role quorvane_password alone must give a password, so that asking for one can be tested.
    printf '%s\n' '# Local Unix-socket connections only, trusted: a throwaway cluster for the tests.' \
        'local all quorvane_password scram-sha-256' \
        'local all all trust' | "${as_server[@]}" tee "$home/data/pg_hba.conf" >/dev/null
    # No TCP; the socket in the cluster's own folder, for its own user only. Durability does not
    # matter to a cluster removed after the tests.
    "${as_server[@]}" tee -a "$home/data/postgresql.conf" >/dev/null <<EOF

listen_addresses = ''
port = $port
unix_socket_directories = '$home'
unix_socket_permissions = 0700
max_connections = 50
shared_buffers = 32MB
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
    run_quietly "$bindir/pg_ctl" -D "$home/data" -l "$home/server.log" -w -t 60 start

    url="postgresql://quorvane@/postgres?host=$(url_encode "$home")&port=$port"
    # The tests connect as the caller, through this URL: make sure they can before saying so.
    if ! "$bindir/psql" -X -q -A -t -d "$url" -c 'SELECT 1' >/dev/null 2>>"$home/setup.log"; then
        cat "$home/setup.log" >&2
        fail "the server started in $home but does not answer at $url"
    fi
    echo "$url" >"$dir/url"
}

"$action"
