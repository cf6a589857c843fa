#!/usr/bin/env bash
# install_test.sh <cmake> <build folder> <uninstall command>
# Installs the build (the program and its bridge module) into a prefix under a
# private home whose bin folder is not on PATH, next to another application's
# files; checks the desktop entry, opens velmor://test/path through GIO and
# expects the installed program with that link as its argument; uninstalls
# and expects only the other application's files to remain.
set -euo pipefail
cmake="$1" build="$2" uninstall="$3"

root="$(mktemp -d)"
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# until_true <what> <command>...: polls; 60 s is only a hang guard.
until_true() {
  local what="$1"
  shift
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$what"
}

export HOME="$root/home"
prefix="$HOME/.local"
data="$prefix/share"
export XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache"
export XDG_DATA_DIRS="$data:/usr/local/share:/usr/share"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-session-bus"
unset DESKTOP_SESSION XDG_CURRENT_DESKTOP
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
case ":$PATH:" in *":$prefix/bin:"*) fail "$prefix/bin is on PATH" ;; esac

# Another application's files share the folders.
others=("$data/applications/other.desktop" "$data/icons/hicolor/48x48/apps/other.png")
mkdir -p "$data/applications" "$data/icons/hicolor/48x48/apps"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true\n' >"${others[0]}"
cp "$(dirname "$0")/../../resources/icons/48x48.png" "${others[1]}"

"$cmake" --install "$build" --prefix "$prefix" --strip >/dev/null
entry="$data/applications/ai.velmor.chat.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"

link="velmor://test/path"
gio open "$link" || fail "gio open $link"

installed="$prefix/bin/velmor"
find_program() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    if [ "$(readlink "$exe" 2>/dev/null)" = "$installed" ]; then
      program_pid="${exe#/proc/}"
      program_pid="${program_pid%/exe}"
      return 0
    fi
  done
  return 1
}
until_true "the installed program did not start" find_program
mapfile -d '' args <"/proc/$program_pid/cmdline"
[ "${args[*]}" = "$installed $link" ] || fail "started as: ${args[*]}"
kill "$program_pid"
ended() { [ ! -e "/proc/$program_pid" ] || grep -q '^[^ ]* ([^)]*) Z' "/proc/$program_pid/stat"; }
until_true "the program did not end" ended
program_pid=""

"$uninstall" "$build"
# The other application's files stay, with the caches of its folders.
expected=("${others[@]}")
command -v update-desktop-database >/dev/null && expected+=("$data/applications/mimeinfo.cache")
command -v gtk-update-icon-cache >/dev/null && expected+=("$data/icons/hicolor/icon-theme.cache")
left="$(find "$HOME" -type f | sort)"
[ "$left" = "$(printf '%s\n' "${expected[@]}" | sort)" ] || fail "left after uninstall:"$'\n'"$left"
! grep -rqs velmor "$data/applications" || fail "the desktop cache still names velmor"
[ ! -e "$prefix/lib/velmor" ] || fail "the bridge module's folder is left: $prefix/lib/velmor"
echo "installed, opened $link, uninstalled"
