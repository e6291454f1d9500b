#!/bin/sh
# Runs a test program against a key store of its own, never the user's:
#   with_keyring.sh PROGRAM ARGS...          a private session bus with an unlocked gnome-keyring
#   with_keyring.sh --no-bus PROGRAM ARGS... no session bus and no display at all
# HOME and the XDG folders point into a temporary folder that is removed afterwards.
set -u
mode=keyring
if [ "${1:-}" = "--no-bus" ]; then
    mode=nobus
    shift
fi
if [ "$mode" = keyring ]; then
    for tool in dbus-run-session gnome-keyring-daemon; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIPPED: $tool is not installed (packages dbus and gnome-keyring)"
            exit 77
        fi
    done
fi

tmp="$(mktemp -d)" || exit 1
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/runtime" WB_KEYSTORE_HOME="$tmp"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

if [ "$mode" = nobus ]; then
    WB_KEYSTORE_MODE=nobus "$@"
    exit $?
fi
WB_KEYSTORE_MODE=keyring dbus-run-session -- sh -c \
    'echo -n pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' sh "$@"
