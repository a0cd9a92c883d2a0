#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the most complete demonstration built
# so far. Arguments are passed on to it.
source "$(dirname "$0")/common.sh"

zv_install_packages
zv_build default
exec "$(zv_build_dir default)/bin/zvdemo" "$@"
