#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: zvshot draws a model (the given one,
# or occt-misc's linkrods.step) through the whole library into a PNG and prints its timings.
# Arguments are passed on to it (see zvshot --help). Without a display it runs under Xvfb.
source "$(dirname "$0")/common.sh"

zv_install_packages
zv_build default zvshot
zvshot="$(zv_build_dir default)/bin/zvshot"

has_model=0
skip=0
for a in "$@"; do
    if [ $skip -eq 1 ]; then skip=0; continue; fi
    case "$a" in
        -o|--surface|--corner) skip=1 ;;
        -*) ;;
        *) has_model=1 ;;
    esac
done
if [ $has_model -eq 0 ]; then
    sample=$(dpkg -L occt-misc 2>/dev/null | grep '/linkrods\.step$' | head -n 1 || true)
    if [ -n "$sample" ] && [ -f "$sample" ]; then
        set -- "$sample" "$@"
    else
        zv_log "occt-misc's linkrods.step is not installed: zvshot draws the test kit's assembly"
    fi
fi

if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    # shellcheck disable=SC2086
    exec xvfb-run -a -s "$ZV_XVFB_ARGS" "$zvshot" "$@"
fi
exec "$zvshot" "$@"
