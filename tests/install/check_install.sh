#!/usr/bin/env bash
# check_install.sh files|window BUILD
#   files:  installs under a temporary PREFIX (and under a DESTDIR), validates the desktop entry
#           and the metadata, then uninstalls and finds nothing left
#   window: starts the installed program on $DISPLAY, reads its window's class and icon, and
#           finds the installed web-process extension loaded in its page's process
set -uo pipefail
mode="$1"
build="$(cd "$2" && pwd)"
cd "$(dirname "$0")/../.."
tmp="$(mktemp -d /tmp/marovent-install.XXXXXX)"
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

prefix="$tmp/prefix"
entry="$prefix/share/applications/dev.marovent.app.desktop"
icon="$prefix/share/icons/hicolor/scalable/apps/dev.marovent.app.svg"
metainfo="$prefix/share/metainfo/dev.marovent.app.metainfo.xml"
extension="$prefix/lib/marovent/web-extension/marovent-web-extension.so"
key() { sed -n "s/^$1=//p" "$entry"; }

scripts/install-app "$build" "$prefix" || { echo "FAIL: install" >&2; exit 1; }

check_files() {
  for f in "$prefix/bin/marovent" "$entry" "$icon" "$metainfo" "$extension"; do
    [ -f "$f" ] || fail "not installed: ${f#"$prefix"/}"
  done
  desktop-file-validate "$entry" || fail "desktop-file-validate"
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
  [ "$(key Exec)" = "$prefix/bin/marovent" ] || fail "Exec=$(key Exec)"
  [ "$(key Icon)" = "$(basename "$icon" .svg)" ] || fail "Icon=$(key Icon)"
  [ "$(key StartupWMClass)" = "$(basename "$entry" .desktop)" ] ||
    fail "StartupWMClass=$(key StartupWMClass)"
  [ "$(key GenericName)" = "Database Client" ] || fail "GenericName=$(key GenericName)"
  [ "$(key Categories)" = "Development;Database;" ] || fail "Categories=$(key Categories)"
  [ "$(key Terminal)" = "false" ] || fail "Terminal=$(key Terminal)"

  # A prefix that held something before keeps it, and only it.
  mkdir -p "$prefix/share/applications/other" && touch "$prefix/bin/other"
  scripts/install-app --uninstall "$prefix" || fail "uninstall"
  left="$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')"
  [ "$left" = "./bin ./bin/other ./share ./share/applications ./share/applications/other " ] ||
    fail "left after uninstall: $left"
  rm -rf "$prefix"

  # Under DESTDIR the files go below it, and the entry names the final place.
  DESTDIR="$tmp/stage" scripts/install-app "$build" /opt/marovent || fail "install with DESTDIR"
  staged="$tmp/stage/opt/marovent/share/applications/dev.marovent.app.desktop"
  grep -qx "Exec=/opt/marovent/bin/marovent" "$staged" || fail "Exec under DESTDIR"
  DESTDIR="$tmp/stage" scripts/install-app --uninstall /opt/marovent || fail "uninstall with DESTDIR"
  left="$(cd "$tmp/stage" && find . -mindepth 1 | sort | tr '\n' ' ')"
  [ "$left" = "./opt ./opt/marovent " ] || fail "left under DESTDIR: $left"
}

# Runs "$@" until it succeeds, for at most a minute, while the program runs; a bound for a
# broken build, not a measured time.
within_a_minute() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    kill -0 "$app_pid" 2>/dev/null && ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# The first top-level window whose WM_CLASS names the entry.
window_of_class() {
  xwininfo -root -children 2>/dev/null | awk -v c="(\"$1\" \"$1\")" 'index($0, c) {print $1; found = 1; exit} END {exit !found}'
}

# The icon as pixels, which xprop draws after a line "Icon (W x H):". The window sets it once it
# is shown, a moment after it has its class; GTK sets none when the named icon is not found.
has_icon() {
  xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -q "Icon ([1-9][0-9]* x [1-9][0-9]*)"
}

# A process below the program's that has the installed extension mapped: the page's process.
extension_loaded() {
  local pid
  for pid in $(ps -o pid= --ppid "$app_pid"); do
    grep -qF "$extension" "/proc/$pid/maps" 2>/dev/null && return 0
  done
  return 1
}

check_window() {
  [ -n "${DISPLAY:-}" ] || { echo "FAIL: no DISPLAY" >&2; exit 1; }
  local class window
  class="$(key StartupWMClass)"
  # The installed icon is found through the data folders, as the desktop finds it.
  XDG_DATA_HOME="$tmp/data" XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
    "$(key Exec)" >"$tmp/app.log" 2>&1 &
  app_pid=$!
  if ! within_a_minute window_of_class "$class" >/dev/null; then
    fail "no window of class $class"
    cat "$tmp/app.log" >&2
    return
  fi
  window="$(window_of_class "$class")"
  xprop -id "$window" WM_CLASS | grep -qx "WM_CLASS(STRING) = \"$class\", \"$class\"" ||
    fail "$(xprop -id "$window" WM_CLASS)"
  within_a_minute has_icon "$window" ||
    fail "the window has no icon: $(xprop -id "$window" _NET_WM_ICON | head -c 200)"
  within_a_minute extension_loaded || fail "the page's process has not loaded $extension"
}

case "$mode" in
  files) check_files ;;
  window) check_window ;;
  *) echo "usage: check_install.sh files|window BUILD" >&2; exit 2 ;;
esac
if ((failures)); then exit 1; fi
echo "check_install $mode: passed"
