#!/usr/bin/env bash
# Formats every C++ file with clang-format; with --check only reports files that differ.
# The code is formatted with clang-format 14 (Debian 12's): later versions break some lines
# differently (clang-format 19 of Debian 13 in six files), so another version neither checks
# nor reformats, and says so.
set -eu
cd "$(dirname "$0")/.."
haus=14
version=$(clang-format --version | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')
if [ "$version" != "$haus" ]; then
    if [ "${1:-}" = "--check" ]; then
        echo "clang-format $version is not $haus, with which the code is formatted: formatting not checked (Debian 12 checks it)"
        exit 0
    fi
    echo "clang-format $version is not $haus, with which the code is formatted; it would break lines differently. Format with clang-format $haus (Debian 12)." >&2
    exit 1
fi
mapfile -t dateien < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
[ ${#dateien[@]} -eq 0 ] && exit 0
if [ "${1:-}" = "--check" ]; then
    clang-format --dry-run --Werror "${dateien[@]}"
else
    clang-format -i "${dateien[@]}"
fi
