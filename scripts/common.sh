# Shared by run.sh and test.sh: package installation and the CMake build.
# shellcheck shell=bash
set -euo pipefail

ZV_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Build folders live outside the sources.
ZV_BUILD_ROOT=${ZV_BUILD_ROOT:-"$(dirname "$ZV_SRC")/$(basename "$ZV_SRC")-build"}

zv_log() { printf '== %s %s\n' "$(date +%T)" "$*" >&2; }

zv_install_packages() {
    local wanted missing=()
    wanted=$(grep -v '^\s*\(#\|$\)' "$ZV_SRC/scripts/packages.txt")
    for p in $wanted; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    zv_log "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# zv_build PRESET [targets...]
zv_build() {
    local preset=$1; shift
    local dir="$ZV_BUILD_ROOT/$preset"
    local jobs=${ZV_JOBS:-$(nproc)}
    zv_log "configure $preset in $dir"
    cmake -S "$ZV_SRC" -B "$dir" --preset "$preset" >/dev/null
    zv_log "build $preset"
    if [ $# -gt 0 ]; then
        cmake --build "$dir" -j "$jobs" --target "$@"
    else
        cmake --build "$dir" -j "$jobs"
    fi
}

zv_build_dir() { printf '%s/%s' "$ZV_BUILD_ROOT" "$1"; }

ZV_XVFB_ARGS="-screen 0 1600x1200x24 +extension GLX +render -noreset"
