#!/usr/bin/env bash
# Formats every C++ file with clang-format; with --check only reports files that differ.
set -eu
cd "$(dirname "$0")/.."
mapfile -t dateien < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
[ ${#dateien[@]} -eq 0 ] && exit 0
if [ "${1:-}" = "--check" ]; then
    clang-format --dry-run --Werror "${dateien[@]}"
else
    clang-format -i "${dateien[@]}"
fi
