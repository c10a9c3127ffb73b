#!/usr/bin/env bash
# Runs `scripts/run.sh --smoke` as a new user would: in a fresh `git clone` of SOURCE_DIR's last
# commit (what is not committed is not in a clone), with a build folder of its own.
#
# The clone is made again every run; its build folder stays beside it under WORK_DIR, and the
# compiler cache (ccache, which the build uses when installed) makes the rebuild of the unchanged
# sources cheap. The clone always sits at the same path, so the cache's entries match.
#
# usage: smoke-from-clone.sh SOURCE_DIR WORK_DIR
set -euo pipefail

src=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
clone=$work/clone

rm -rf "$clone"
git clone --quiet --no-hardlinks "$src" "$clone"
echo "cloned $(git -C "$clone" log -1 --format='%h %s')"
# Sanitizer settings of the suite's environment mean nothing to this plain build.
unset ASAN_OPTIONS UBSAN_OPTIONS
BUILD_DIR=$work/build "$clone/scripts/run.sh" --smoke
