# Sourced by the scripts that need a session bus of their own:
#   start_private_bus DIR   -> DIR/address (the bus address), DIR/dbus.pid; fails without one
# The bus has no service directories: nothing can be activated behind the caller's back (a
# prompter that waits for a user who is not there, an accessibility bus that never ends).

start_private_bus() {
  cat >"$1/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$1/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$1/bus.conf" --fork --print-address=3 --print-pid=4 \
    3>"$1/address" 4>"$1/dbus.pid" </dev/null >/dev/null 2>"$1/dbus.log" || return 1
  [ -n "$(head -n 1 "$1/address")" ]
}
