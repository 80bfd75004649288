#!/usr/bin/env bash
# MariaDB on loopback for the tests, with TLS from a CA made for the run.
#   mariadb.sh start DIR  -> prints export lines; mariadb.sh stop DIR
# It listens on 127.0.0.1 and 127.0.0.2; the server certificate names only localhost and
# 127.0.0.1, so 127.0.0.2 is a host the certificate does not name.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tls-certs.bash
source "$here/tls-certs.bash"
cmd="${1:?usage: mariadb.sh start|stop DIR}"
dir="$(cd "${2:?usage: mariadb.sh start|stop DIR}" && pwd)"

case "$cmd" in
  start)
    certs="$dir/certs" && mkdir -p "$certs" "$dir/data" "$dir/tmp"
    make_ca "$certs"
    make_server_cert "$certs" server
    port="$("$here/../free-port")"
    cat >"$dir/my.cnf" <<CNF
[mariadbd]
datadir=$dir/data
# Its temporary tables in a folder of its own, not among everything else in /tmp.
tmpdir=$dir/tmp
socket=$dir/mysqld.sock
pid-file=$dir/mysqld.pid
port=$port
bind-address=127.0.0.1,127.0.0.2
skip-name-resolve
innodb_buffer_pool_size=16M
innodb_log_file_size=8M
innodb_flush_log_at_trx_commit=0
skip-log-bin
ssl-ca=$certs/ca.crt
ssl-cert=$certs/server.crt
ssl-key=$certs/server.key
CNF
    user_opt=()
    [ "$(id -u)" -eq 0 ] && user_opt=(--user=root)
    mariadb-install-db --defaults-file="$dir/my.cnf" "${user_opt[@]}" --auth-root-authentication-method=socket \
      --skip-test-db >"$dir/install.log" 2>&1
    mariadbd --defaults-file="$dir/my.cnf" "${user_opt[@]}" >"$dir/server.log" 2>&1 &
    for _ in $(seq 1 300); do
      [ -S "$dir/mysqld.sock" ] && mariadb-admin --no-defaults -S "$dir/mysqld.sock" -u root ping >/dev/null 2>&1 && break
      sleep 0.1
    done
    password="$(openssl rand -hex 12)"
    mariadb --no-defaults -S "$dir/mysqld.sock" -u root <<SQL
CREATE USER 'marovent'@'%' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'marovent'@'%' WITH GRANT OPTION;
CREATE DATABASE marovent_test;
SQL
    cat <<ENV
export MYSQL_HOST=localhost
export MYSQL_PORT=$port
export MYSQL_USER=marovent
export MYSQL_PASSWORD=$password
export MYSQL_DATABASE=marovent_test
export MYSQL_OTHER_NAME_HOST=127.0.0.2
export MYSQL_CA_FILE=$certs/ca.crt
ENV
    ;;
  stop)
    if [ -f "$dir/mysqld.pid" ]; then
      pid="$(cat "$dir/mysqld.pid")"
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -rf "$dir/data" "$dir/tmp" "$dir/certs" "$dir/my.cnf" "$dir/mysqld.sock" "$dir/mysqld.pid" \
      "$dir/install.log" "$dir/server.log"
    ;;
  *)
    echo "usage: mariadb.sh start|stop DIR" >&2
    exit 2
    ;;
esac
