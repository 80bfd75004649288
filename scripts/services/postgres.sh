#!/usr/bin/env bash
# PostgreSQL 15 on loopback for the tests, with TLS from a CA made for the run.
#   postgres.sh start DIR  -> prints export lines; postgres.sh stop DIR
# Two servers from one cluster: the main one with TLS (password logins, and certificate logins
# for the role $PG_CERT_USER), and a copy with TLS off, to check that clients requiring TLS
# refuse it. Both listen on 127.0.0.1 and 127.0.0.2; the server certificate names only
# localhost and 127.0.0.1, so 127.0.0.2 is a host the certificate does not name.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tls-certs.bash
source "$here/tls-certs.bash"
cmd="${1:?usage: postgres.sh start|stop DIR}"
dir="$(cd "${2:?usage: postgres.sh start|stop DIR}" && pwd)"
bin=/usr/lib/postgresql/15/bin
# The server refuses to run as root, so it runs as the system's postgres user.
as_pg=()
[ "$(id -u)" -eq 0 ] && as_pg=(runuser -u postgres --)

# The TimescaleDB stand-in of the hypertable tests goes into the server's extension directory,
# which only root may write (as in CI); never over a TimescaleDB that is not the stand-in.
install_timescaledb_stand_in() {
  local src="$here/../../tests/fixtures/pg/timescaledb"
  local ext_dir
  ext_dir="$("$bin/pg_config" --sharedir)/extension"
  if [ -f "$ext_dir/timescaledb.control" ] &&
    ! grep -q 'marovent test stand-in' "$ext_dir/timescaledb.control"; then
    echo "postgres.sh: $ext_dir holds a TimescaleDB of its own; the stand-in is not installed" >&2
  elif ! cp "$src"/timescaledb.control "$src"/timescaledb--*.sql "$ext_dir/" 2>/dev/null; then
    echo "postgres.sh: cannot write $ext_dir; the hypertable tests need tests/fixtures/pg/timescaledb there" >&2
  fi
  # A control file without comment or default version, for the list of installable extensions.
  cp "$here/../../tests/fixtures/pg/uncommented/marovent_uncommented.control" "$ext_dir/" 2>/dev/null ||
    echo "postgres.sh: cannot write $ext_dir; the extension list tests need tests/fixtures/pg/uncommented there" >&2
}

pg_ctl_stop() {  # DATADIR
  [ -f "$1/postmaster.pid" ] && "${as_pg[@]}" "$bin/pg_ctl" -D "$1" -m immediate -w stop >/dev/null 2>&1 || true
}

case "$cmd" in
  start)
    # The postgres user may not enter root's temporary folders: its files live in a folder of
    # its own, which $dir/data points to.
    data_root="$("${as_pg[@]}" mktemp -d /tmp/marovent-pg.XXXXXX)"
    ln -sfn "$data_root" "$dir/data"
    certs="$dir/certs" && mkdir -p "$certs"
    make_ca "$certs"
    make_server_cert "$certs" server
    make_client_cert "$certs" client cert_user
    encrypt_key "$certs/client.key" "$certs/client-encrypted.key"
    cp "$certs/server.crt" "$certs/server.key" "$certs/ca.crt" "$data_root/"
    # Tablespace tests make a subfolder here per tablespace, owned like this folder.
    mkdir -p "$data_root/tablespaces"
    password="$(openssl rand -hex 12)"
    echo "$password" >"$data_root/pwfile"
    chown -R postgres: "$data_root" 2>/dev/null || true
    chmod 600 "$data_root/server.key"

    "${as_pg[@]}" "$bin/initdb" -D "$data_root/tls" -U marovent --pwfile="$data_root/pwfile" \
      -A scram-sha-256 --no-sync --no-instructions -E UTF8 --locale=C.UTF-8 >/dev/null
    rm -f "$data_root/pwfile"
    cat >"$data_root/tls/pg_hba.conf" <<HBA
local   all  all                  trust
hostssl all  cert_user 127.0.0.0/8 cert
host    all  cert_user 127.0.0.0/8 reject
host    all  all       127.0.0.0/8 scram-sha-256
HBA
    # The clear-text copy, taken before TLS is switched on.
    "${as_pg[@]}" cp -a "$data_root/tls" "$data_root/plain"

    port="$("$here/../free-port")"
    cat >>"$data_root/tls/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1,127.0.0.2'
port = $port
unix_socket_directories = '$data_root'
fsync = off
# The schema benchmarks build and drop 5,000 tables in one transaction.
max_locks_per_transaction = 512
ssl = on
ssl_cert_file = '$data_root/server.crt'
ssl_key_file = '$data_root/server.key'
ssl_ca_file = '$data_root/ca.crt'
CONF
    plain_port="$("$here/../free-port")"
    cat >>"$data_root/plain/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1,127.0.0.2'
port = $plain_port
unix_socket_directories = '$data_root'
fsync = off
max_locks_per_transaction = 512
ssl = off
CONF
    install_timescaledb_stand_in
    for cluster in tls plain; do
      "${as_pg[@]}" "$bin/pg_ctl" -D "$data_root/$cluster" -l "$data_root/$cluster.log" -w \
        -t 30 start >/dev/null
    done
    "${as_pg[@]}" "$bin/psql" -h "$data_root" -p "$port" -U marovent -d postgres -qtA \
      -c "CREATE ROLE cert_user LOGIN; GRANT pg_signal_backend TO marovent;" >/dev/null

    cat <<ENV
export PG_HOST=localhost
export PG_PORT=$port
export PG_USER=marovent
export PG_PASSWORD=$password
export PG_DATABASE=postgres
export PG_OTHER_NAME_HOST=127.0.0.2
export PG_PLAIN_PORT=$plain_port
export PG_TABLESPACE_DIR=$data_root/tablespaces
export PG_CA_FILE=$certs/ca.crt
export PG_CERT_USER=cert_user
export PG_CLIENT_CERT=$certs/client.crt
export PG_CLIENT_KEY=$certs/client.key
export PG_CLIENT_KEY_ENCRYPTED=$certs/client-encrypted.key
export PG_TABLESPACE_DIR=$data_root/tablespaces
ENV
    ;;
  stop)
    if [ -L "$dir/data" ]; then
      data_root="$(readlink "$dir/data")"
      pg_ctl_stop "$data_root/tls"
      pg_ctl_stop "$data_root/plain"
      rm -rf "$data_root" "$dir/data"
    fi
    rm -rf "$dir/certs"
    ;;
  *)
    echo "usage: postgres.sh start|stop DIR" >&2
    exit 2
    ;;
esac
