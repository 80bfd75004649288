# Sourced by run-tests and run-bench: a virtual display and a session bus owned by the calling
# script, which stops them from its EXIT trap, so they also go on failure and interruption.
#   start_virtual_display NAME   -> exports DISPLAY and DBUS_SESSION_BUS_ADDRESS; NAME prefixes
#                                   the error messages
#   stop_virtual_display         -> ends what was started above; safe to call twice
# Without a bus of its own, the first program that asks for one would have a session bus
# started through the X server, and an accessibility bus through that, neither of which ever
# ends.

# shellcheck source=private-bus.bash
source "$(dirname "${BASH_SOURCE[0]}")/private-bus.bash"

virtual_display_pid=""
virtual_bus_pid=""
virtual_bus_dir=""

start_virtual_display() {
  local fifo display_number="" address
  fifo="$(mktemp -u /tmp/marovent-display.XXXXXX)"
  mkfifo -m 600 "$fifo"
  # Xvfb writes its display number to the descriptor once it accepts clients.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" 2>/dev/null </dev/null &
  virtual_display_pid=$!
  read -r -t 10 display_number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$display_number" ]; then
    echo "$1: Xvfb did not start" >&2
    stop_virtual_display
    return 1
  fi
  export DISPLAY=":$display_number"

  virtual_bus_dir="$(mktemp -d /tmp/marovent-bus.XXXXXX)"
  start_private_bus "$virtual_bus_dir" || true
  virtual_bus_pid="$(cat "$virtual_bus_dir/dbus.pid" 2>/dev/null || true)"
  address="$(head -n 1 "$virtual_bus_dir/address" 2>/dev/null || true)"
  if [ -z "$address" ]; then
    echo "$1: the session bus did not start" >&2
    stop_virtual_display
    return 1
  fi
  export DBUS_SESSION_BUS_ADDRESS="$address"
}

stop_virtual_display() {
  if [ -n "$virtual_bus_pid" ] && kill "$virtual_bus_pid" 2>/dev/null; then
    # Not a child of ours (it forked): wait until it is gone.
    for _ in $(seq 1 50); do kill -0 "$virtual_bus_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  if [ -n "$virtual_bus_dir" ]; then rm -rf "$virtual_bus_dir"; fi
  virtual_bus_pid=""
  virtual_bus_dir=""
  if [ -n "$virtual_display_pid" ]; then
    kill "$virtual_display_pid" 2>/dev/null || true
    wait "$virtual_display_pid" 2>/dev/null || true
  fi
  virtual_display_pid=""
}
