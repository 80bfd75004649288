#!/usr/bin/env bash
# redis-server with a password on a loopback port, for the connection test.
#   redis.sh start DIR   -> prints `export` lines
#   redis.sh stop DIR
# The password holds "@" and "/" so that a client which builds a URL from it would dial the
# wrong place.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cmd="${1:?usage: redis.sh start|stop DIR}"
dir="$(realpath -m "${2:?usage: redis.sh start|stop DIR}")"

case "$cmd" in
  start)
    mkdir -p "$dir"
    cd "$dir"
    port="$("$here/../free-port")"
    password="rp@$(openssl rand -hex 8)/x"
    cat >redis.conf <<CONF
bind 127.0.0.1
port $port
requirepass "$password"
daemonize yes
pidfile $dir/redis.pid
logfile $dir/redis.log
dir $dir
save ""
appendonly no
CONF
    redis-server "$dir/redis.conf"
    for _ in $(seq 100); do
      REDISCLI_AUTH="$password" redis-cli -h 127.0.0.1 -p "$port" ping 2>/dev/null | grep -q PONG && break
      sleep 0.1
    done
    REDISCLI_AUTH="$password" redis-cli -h 127.0.0.1 -p "$port" ping | grep -q PONG
    cat <<ENV
export MAROVENT_REDIS_HOST=127.0.0.1
export MAROVENT_REDIS_PORT=$port
export MAROVENT_REDIS_PASSWORD='$password'
ENV
    ;;
  stop)
    if [ -s "$dir/redis.pid" ]; then
      kill "$(cat "$dir/redis.pid")" 2>/dev/null || true
    fi
    ;;
  *)
    echo "usage: redis.sh start|stop DIR" >&2
    exit 2
    ;;
esac
