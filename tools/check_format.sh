#!/usr/bin/env bash
# Lists the C++ files that differ from .clang-format, with how many lines would change, and
# fails when there are any. --fix rewrites them in place instead. Files may be given; by default
# every tracked .cpp and .h of the tree.
#   tools/check_format.sh [--fix] [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [ "${1:-}" = "--fix" ]; then
    fix=1
    shift
fi
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
    echo "check_format: $format not found (apt-get install clang-format, or set CLANG_FORMAT)" >&2
    exit 2
fi

if [ $# -gt 0 ]; then
    files=("$@")
else
    # The layering test's fixture is read for its line numbers: it keeps the form it has.
    mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!tests/layering/fixture')
fi

differing=0
for f in "${files[@]}"; do
    if [ $fix = 1 ]; then
        "$format" --style=file -i "$f"
        continue
    fi
    lines=$("$format" --style=file "$f" | diff "$f" - | grep -c '^<' || true)
    if [ "$lines" -gt 0 ]; then
        echo "$f: $lines lines"
        differing=$((differing + 1))
    fi
done
if [ $fix = 0 ] && [ $differing -gt 0 ]; then
    echo "check_format: $differing of ${#files[@]} files differ from .clang-format (tools/check_format.sh --fix)" >&2
    exit 1
fi
