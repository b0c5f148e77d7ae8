#!/bin/sh
# Checks that the tracked C++ files are laid out as .clang-format says; with --fix, lays them
# out so and names the files it changed. Where clang-format is missing it says so and exits 77,
# which ctest counts as skipped.
set -eu
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
    echo "clang-format is missing (apt-get install clang-format): the C++ layout is not checked"
    exit 77
fi
sources() {
    git ls-files -z '*.cpp' '*.hpp'
}
if [ "${1:-}" = --fix ]; then
    before=$(sources | xargs -0 md5sum)
    sources | xargs -0 clang-format -i
    # The files whose sums no longer match are the ones clang-format changed.
    echo "$before" | md5sum --check --quiet 2>/dev/null | sed 's/: FAILED$//' || true
elif sources | xargs -0 clang-format --dry-run -Werror; then
    echo "All C++ files are laid out as .clang-format says."
else
    echo "Some C++ files are not laid out as .clang-format says: \`make format\` lays them out."
    exit 1
fi
