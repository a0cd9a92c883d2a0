#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: zvview shows a model (the given one, or
# occt-misc's linkrods.step) in a Qt graphics view. With a display it opens a window; without one
# it runs under Xvfb and writes the first frame to zvview.png, printing its path and the timings.
# Arguments are passed on to it (zvview [model] [--screenshot out.png] [--size WxH]).
source "$(dirname "$0")/common.sh"

zv_install_packages
zv_build default zvview
zvview="$(zv_build_dir default)/bin/zvview"

has_model=0
has_shot=0
skip=0
for a in "$@"; do
    if [ $skip -eq 1 ]; then skip=0; continue; fi
    case "$a" in
        --screenshot) has_shot=1; skip=1 ;;
        --size) skip=1 ;;
        -*) ;;
        *) has_model=1 ;;
    esac
done
if [ $has_model -eq 0 ]; then
    sample=$(dpkg -L occt-misc 2>/dev/null | grep '/linkrods\.step$' | head -n 1 || true)
    if [ -n "$sample" ] && [ -f "$sample" ]; then
        set -- "$sample" "$@"
    else
        zv_log "occt-misc's linkrods.step is not installed: zvview opens an empty view"
    fi
fi

if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    if [ $has_shot -eq 0 ]; then
        set -- "$@" --screenshot "$PWD/zvview.png"
    fi
    # shellcheck disable=SC2086
    exec xvfb-run -a -s "$ZV_XVFB_ARGS" "$zvview" "$@"
fi
exec "$zvview" "$@"
