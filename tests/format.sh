#!/bin/sh
# Checks that the tracked C++ files are laid out as .clang-format says; with --fix, lays them
# out so. Where clang-format is missing it says so and exits 77, which ctest counts as skipped.
set -eu
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
    echo "clang-format is missing (apt-get install clang-format): the C++ layout is not checked"
    exit 77
fi
if [ "${1:-}" = --fix ]; then
    git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format -i
else
    git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run -Werror
fi
