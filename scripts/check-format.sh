#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it with the project's
# .clang-format, listing those files and the command that rewrites them. Pinned to one
# clang-format (Debian 12's, 14): another version formats some constructs differently, and a
# check that moves with the tool would fail on a tree nobody changed.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$CLANG_FORMAT" >/dev/null; then
    echo "check-format: $CLANG_FORMAT not found (scripts/setup.sh installs it)" >&2
    exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc' '*.cxx')
[ ${#files[@]} -eq 0 ] && exit 0

# --dry-run -Werror names every file clang-format would change and fails; fifty files a call on
# every core keeps the whole tree under a few seconds.
status=0
report=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$CLANG_FORMAT" --dry-run -Werror 2>&1) ||
    status=$?
[ $status -eq 0 ] && exit 0

mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
    <<<"$report" | sort -u)
if [ ${#unformatted[@]} -eq 0 ]; then
    # clang-format itself failed (a bad .clang-format, a file it cannot read): say what it said.
    printf '%s\n' "$report" >&2
    exit 2
fi
echo "These files are not formatted as .clang-format says:" >&2
printf '    %s\n' "${unformatted[@]}" >&2
echo "Fix them with:" >&2
printf '    %s -i' "$CLANG_FORMAT" >&2
printf ' %q' "${unformatted[@]}" >&2
printf '\n' >&2
exit 1
