#!/usr/bin/env bash
# zv_own_display.sh PROGRAM [ARGS...]
# Runs a test program on an X server of its own, so programs that draw, read back pixels or wait
# for the input focus can run side by side. Without Xvfb the program runs on the display it has.
set -u
command -v Xvfb >/dev/null || exec "$@"

screen=${ZV_XVFB_SCREEN:-1600x1200x24}
number_file=$(mktemp)
# -displayfd: the server picks a free display itself and writes its number once it is ready, so
# servers started side by side never race for one number.
Xvfb -displayfd 3 -screen 0 "$screen" +extension GLX +render -noreset -nolisten tcp \
    3>"$number_file" 2>/dev/null &
server=$!
stop_server() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$number_file"; }
trap stop_server EXIT
trap 'exit 143' TERM INT

for _ in $(seq 200); do
    number=$(tr -dc '0-9' <"$number_file")
    [ -n "$number" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
if [ -z "${number:-}" ]; then
    echo "zv_own_display: Xvfb did not start" >&2
    exit 1
fi

DISPLAY=":$number" "$@"
