#!/usr/bin/env bash
# Builds the headless match driver with g++ -O0, g++ -O2 and clang++ -O2
# and checks that all of them print the same checksum for every tick: the
# match state must not depend on the compiler or its optimiser.
# Usage: check_driver_builds.sh [work folder [ticks [driver switches...]]]
# With --until-caught among the switches the run must end with the catch.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
libs="$(cd "$here/../.." && pwd)"
root="$(cd "$libs/.." && pwd)"
work="${1:-$(mktemp -d)}"
ticks="${2:-600}"
shift $(($# < 2 ? $# : 2))
switches=("$@")
mkdir -p "$work"

flags=(-std=c++20 -ffp-contract=off -fno-fast-math -I"$libs" -I"$root")
sources=()
# Every library the simulation links, whole, so that a new file there
# needs no change here.
for f in "$libs"/zvk_sim/*.cpp "$libs"/zvk_core/*.cpp "$libs"/zvk_formats/*.cpp; do
    case "$f" in *_test.cpp) continue ;; esac
    sources+=("$f")
done
sources+=("$root/testing/formotion_writer.cpp" "$root/testing/trail_builder.cpp" "$root/testing/match_console.cpp"
         "$here/sim_driver.cpp")
jobs="$(nproc)"

# Compiles every source of one build in parallel, then links and runs it.
build() {
    local name="$1"; shift
    mkdir -p "$work/$name.o"
    local i=0 objects=() pids=()
    for src in "${sources[@]}"; do
        objects+=("$work/$name.o/$i.o")
        "$@" "${flags[@]}" -c "$src" -o "$work/$name.o/$i.o" &
        pids+=($!)
        i=$((i + 1))
        # At most one compiler a core.
        if [ $((i % jobs)) -eq 0 ]; then
            for pid in "${pids[@]}"; do wait "$pid"; done
            pids=()
        fi
    done
    for pid in "${pids[@]}"; do wait "$pid"; done
    "$@" "${objects[@]}" -lfmt -o "$work/$name"
    "$work/$name" 4321 "$ticks" "${switches[@]}" > "$work/$name.txt"
}

names=(gcc-O0 gcc-O2)
build gcc-O0 g++ -O0
build gcc-O2 g++ -O2
if command -v clang++ >/dev/null; then
    build clang-O2 clang++ -O2
    names+=(clang-O2)
else
    echo "clang++ not found: only the two g++ builds are compared" >&2
fi

status=0
for name in "${names[@]}"; do
    echo "$name $(sha256sum < "$work/$name.txt" | cut -c1-16) $(wc -l < "$work/$name.txt") ticks"
    if ! cmp -s "$work/${names[0]}.txt" "$work/$name.txt"; then status=1; fi
done
if [ "$status" -ne 0 ]; then echo "builds disagree" >&2; fi
for s in "${switches[@]}"; do
    if [ "$s" = --until-caught ] && ! grep -q ' Caught ' "$work/${names[0]}.txt"; then
        echo "the race ended without a catch" >&2
        status=1
    fi
done
exit "$status"
