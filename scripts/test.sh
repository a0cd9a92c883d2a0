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

# The lines that say why a test failed, with a little context: a failing program's whole output
# can run to thousands of lines, and a log's reader often sees only its head and tail.
failure_digest() {
    local log="$1/Testing/Temporary/LastTest.log" names="$1/Testing/Temporary/LastTestsFailed.log"
    [ -f "$log" ] && [ -f "$names" ] || return 0
    printf '\n== why %s failed\n' "$2"
    # The failed tests' sections of the log, then their telling lines.
    awk -F: 'NR == FNR { failed[$2] = 1; next }
             / Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); inside = (name in failed) }
             inside' "$names" "$log" |
        grep -a -B4 -A16 -E ': Failure$|^\[  FAILED  \]|ERROR: (Address|Leak)Sanitizer|WARNING: ThreadSanitizer|runtime error:|^SUMMARY: |Segmentation fault|terminate called|Test (Failed|Timeout)|Exception:|Testing: ' |
        head -n 400 || true
}

presets=${ZV_PRESETS:-"default asan tsan"}
status=0
failed=()
for preset in $presets; do
    zv_build "$preset"
    zv_log "test $preset"
    # Programs on the display each start an X server of their own (cmake/zv_own_display.sh).
    if ! (cd "$(zv_build_dir "$preset")" && ctest --output-on-failure -j "${ZV_JOBS:-$(nproc)}" ${ZV_CTEST_ARGS:-}); then
        status=1
        failed+=("$preset")
    fi
done
if command -v clang++ >/dev/null && [ -z "${ZV_NO_FUZZ:-}" ]; then
    zv_build fuzz
    zv_log "fuzz corpus replay"
    (cd "$(zv_build_dir fuzz)" && ctest --output-on-failure -L fuzz) || { status=1; failed+=(fuzz); }
fi
for preset in "${failed[@]}"; do
    failure_digest "$(zv_build_dir "$preset")" "$preset"
done
exit $status
