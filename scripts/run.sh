#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: zynviewer, the viewer's main window,
# opens the given models (or occt-misc's linkrods.step). With a display it opens the window;
# without one it runs under Xvfb and writes the window once the model shows into zynviewer.png,
# printing its path. Arguments are passed on (zynviewer [--screenshot FILE] [model...]).
source "$(dirname "$0")/common.sh"

zv_install_packages
zv_build default zynviewer zyn_import_worker measure
zynviewer="$(zv_build_dir default)/bin/zynviewer"

has_model=0
has_shot=0
skip=0
for a in "$@"; do
    if [ $skip -eq 1 ]; then skip=0; continue; fi
    case "$a" in
        --screenshot) has_shot=1; skip=1 ;;
        -*) ;;
        *) has_model=1 ;;
    esac
done
if [ $has_model -eq 0 ]; then
    sample=$(dpkg -L occt-misc 2>/dev/null | grep '/linkrods\.step$' | head -n 1 || true)
    if [ -n "$sample" ] && [ -f "$sample" ]; then
        set -- "$@" "$sample"
    else
        zv_log "occt-misc's linkrods.step is not installed: zynviewer opens without a model"
    fi
fi

if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    if [ $has_shot -eq 0 ]; then
        set -- --screenshot "$PWD/zynviewer.png" "$@"
    fi
    # shellcheck disable=SC2086
    exec xvfb-run -a -s "$ZV_XVFB_ARGS" "$zynviewer" "$@"
fi
exec "$zynviewer" "$@"
