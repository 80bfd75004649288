#!/usr/bin/env bash
# A private session bus with gnome-keyring's Secret Service on it, its login collection
# created and unlocked with a fixed password (it creates none for an empty one), so the
# password-store tests never meet a prompt.
#   keyring.sh start DIR   -> prints the export line of the bus address
#   keyring.sh stop DIR
set -euo pipefail
cmd="${1:?usage: keyring.sh start|stop DIR}"
dir="$(cd "${2:?usage: keyring.sh start|stop DIR}" && pwd)"
# shellcheck source=../private-bus.bash
source "$(dirname "$0")/../private-bus.bash"

stop() {
  for name in keyring dbus; do
    if [ -f "$dir/$name.pid" ]; then
      kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
      rm -f "$dir/$name.pid"
    fi
  done
}

case "$cmd" in
  start)
    mkdir -p "$dir/home" "$dir/data" "$dir/config" "$dir/run"
    chmod 700 "$dir/run"
    start_private_bus "$dir" || { echo "keyring.sh: dbus-daemon gave no address" >&2; exit 1; }
    address="$(head -n 1 "$dir/address")"

    # The daemon keeps its keyrings under the throw-away home, never the user's.
    export DBUS_SESSION_BUS_ADDRESS="$address" HOME="$dir/home" XDG_DATA_HOME="$dir/data" \
      XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/run"
    unset DISPLAY WAYLAND_DISPLAY
    printf 'marovent' | gnome-keyring-daemon --foreground --unlock --components=secrets \
      --control-directory="$dir/run/keyring" >"$dir/keyring.log" 2>&1 &
    echo $! >"$dir/keyring.pid"

    # Ready when a secret can be written and read back through the default collection.
    for _ in $(seq 1 100); do
      if printf 'probe' | secret-tool store --label=probe marovent-probe ready 2>/dev/null &&
        [ "$(secret-tool lookup marovent-probe ready 2>/dev/null)" = "probe" ]; then
        secret-tool clear marovent-probe ready
        echo "export DBUS_SESSION_BUS_ADDRESS='$address'"
        exit 0
      fi
      kill -0 "$(cat "$dir/keyring.pid")" 2>/dev/null || break
      sleep 0.1
    done
    echo "keyring.sh: the Secret Service did not come up" >&2
    cat "$dir/keyring.log" >&2 || true
    stop
    exit 1
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: keyring.sh start|stop DIR" >&2
    exit 2
    ;;
esac
