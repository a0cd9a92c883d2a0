#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest under Xvfb.
# ZV_PRESETS chooses the builds (default: "default asan tsan"); a clang fuzz build replays the
# fuzz corpora when clang is present.
source "$(dirname "$0")/common.sh"

zv_install_packages
# Mesa's software rasteriser threads cost the tests' small frames more than they give, most of all
# under a sanitizer that watches every thread.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
# Everything below runs under Xvfb; programs on the display start servers of their own.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "$ZV_XVFB_ARGS" "$0" "$@"
fi

presets=${ZV_PRESETS:-"default asan tsan"}
status=0
for preset in $presets; do
    zv_build "$preset"
    zv_log "test $preset"
    # Programs on the display each start an X server of their own (cmake/zv_own_display.sh).
    (cd "$(zv_build_dir "$preset")" && ctest --output-on-failure -j "${ZV_JOBS:-$(nproc)}" ${ZV_CTEST_ARGS:-}) || status=1
done
if command -v clang++ >/dev/null && [ -z "${ZV_NO_FUZZ:-}" ]; then
    zv_build fuzz
    zv_log "fuzz corpus replay"
    (cd "$(zv_build_dir fuzz)" && ctest --output-on-failure -L fuzz) || status=1
fi
exit $status
