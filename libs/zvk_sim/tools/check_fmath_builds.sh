#!/usr/bin/env bash
# Builds the portable maths functions with g++ -O0, g++ -O3 and clang++ -O2
# and checks that all three give the same hash of their results: the
# simulation's state must not depend on the compiler or its optimiser.
# Usage: check_fmath_builds.sh [work folder]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
libs="$(cd "$here/../.." && pwd)"
work="${1:-$(mktemp -d)}"
mkdir -p "$work"

flags=(-std=c++20 -ffp-contract=off -fno-fast-math -I"$libs" -I"$here")
sources=("$libs/zvk_sim/fmath.cpp" "$here/fmath_hash.cpp")

build() {
    local name="$1"; shift
    "$@" "${flags[@]}" "${sources[@]}" -o "$work/$name"
    "$work/$name"
}

declare -A hashes
hashes[gcc-O0]="$(build gcc-O0 g++ -O0)"
hashes[gcc-O3]="$(build gcc-O3 g++ -O3)"
if command -v clang++ >/dev/null; then
    hashes[clang-O2]="$(build clang-O2 clang++ -O2)"
else
    echo "clang++ not found: only the two g++ builds are compared" >&2
fi

first=""
status=0
for build in "${!hashes[@]}"; do
    echo "$build ${hashes[$build]}"
    if [ -z "$first" ]; then first="${hashes[$build]}"; elif [ "${hashes[$build]}" != "$first" ]; then status=1; fi
done
if [ "$status" -ne 0 ]; then echo "builds disagree" >&2; fi
exit "$status"
