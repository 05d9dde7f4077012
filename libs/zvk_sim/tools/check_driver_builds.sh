#!/usr/bin/env bash
# Builds the headless match driver with g++ -O0, g++ -O2 and clang++ -O2
# and checks that all of them print the same checksum for every tick: the
# match state must not depend on the compiler or its optimiser.
# Usage: check_driver_builds.sh [work folder [ticks [driver switches...]]]
#        check_driver_builds.sh --compile folder   only builds them there
# "--and" among the switches separates the switches of further runs of the
# same builds. A run with --until-caught must end with the catch; a run with
# --challenge must reach Done or make at least one full-success attempt.
# With ZVK_DRIVER_BUILDS naming a folder that --compile filled, the checks
# run those builds instead of compiling their own.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
libs="$(cd "$here/../.." && pwd)"
root="$(cd "$libs/.." && pwd)"
compile_only=0
if [ "${1:-}" = --compile ]; then
    compile_only=1
    shift
fi
work="${1:-$(mktemp -d)}"
ticks="${2:-600}"
shift $(($# < 2 ? $# : 2))
runs=()
current=""
for s in "$@"; do
    if [ "$s" = --and ]; then
        runs+=("$current")
        current=""
    else
        current+="${current:+ }$s"
    fi
done
runs+=("$current")
mkdir -p "$work"

flags=(-std=c++20 -ffp-contract=off -fno-fast-math -I"$libs" -I"$root")
sources=()
# Every library the simulation links, whole, so that a new file there
# needs no change here.
for f in "$libs"/zvk_sim/*.cpp "$libs"/zvk_core/*.cpp "$libs"/zvk_formats/*.cpp; do
    case "$f" in *_test.cpp) continue ;; esac
    sources+=("$f")
done
sources+=("$root/testing/formotion_writer.cpp" "$root/testing/trail_builder.cpp" "$root/testing/challenge_play.cpp"
    "$root/testing/match_texts.cpp" "$root/testing/match_console.cpp" "$root/testing/sim_driver.cpp")
jobs="${ZVK_JOBS:-$(nproc)}"
# Let ccache, where present, serve objects compiled before, with paths
# relative to the tree so that a clone in another folder hits too.
cache=()
if command -v ccache >/dev/null; then
    cache=(env CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 ccache)
fi
bin="$work"
if [ "$compile_only" = 0 ] && [ -n "${ZVK_DRIVER_BUILDS:-}" ]; then bin="$ZVK_DRIVER_BUILDS"; fi

# Compiles the sources of one build in parallel and links the driver
# against the rest as an archive, as CMake links it against the libraries,
# so that only the members it needs are taken. The first build compiles
# every source and notes which those were; the later ones compile only
# them (over a third of the sources serve other parts of the libraries).
needed=()
compile() {
    local name="$1"; shift
    local dir="$work/$name.o" i n=0 pids=() members=()
    local driver=$((${#sources[@]} - 1))
    rm -rf "$dir"
    mkdir -p "$dir"
    for i in "${!sources[@]}"; do
        if [ "${#needed[@]}" -gt 0 ] && [ -z "${needed[$i]:-}" ]; then continue; fi
        if [ "$i" != "$driver" ]; then members+=("$dir/$i.o"); fi
        "${cache[@]}" "$@" "${flags[@]}" -c "${sources[$i]}" -o "$dir/$i.o" &
        pids+=($!)
        n=$((n + 1))
        # At most one compiler a core.
        if [ $((n % jobs)) -eq 0 ]; then
            for pid in "${pids[@]}"; do wait "$pid"; done
            pids=()
        fi
    done
    for pid in "${pids[@]}"; do wait "$pid"; done
    ar rcs "$dir/driver.a" "${members[@]}"
    "$@" "$dir/$driver.o" "$dir/driver.a" -lfmt -licuuc -o "$work/$name" -Wl,-Map="$dir/driver.map"
    if [ "${#needed[@]}" -eq 0 ]; then
        needed[$driver]=1
        for i in $(grep -oE 'driver\.a\([0-9]+\.o\)' "$dir/driver.map" | grep -oE '[0-9]+' | sort -u); do
            needed[$i]=1
        done
    fi
}

# Runs one build with the switches of every run.
build() {
    local name="$1"; shift
    if [ "$bin" = "$work" ]; then compile "$name" "$@"; fi
    if [ "$compile_only" = 1 ]; then return; fi
    : > "$work/$name.txt"
    local k
    for k in "${!runs[@]}"; do
        # shellcheck disable=SC2086  # the run's switches, one word each
        "$bin/$name" 4321 "$ticks" ${runs[$k]} > "$work/$name.$k.txt"
        echo "run $k: ${runs[$k]}" >> "$work/$name.txt"
        cat "$work/$name.$k.txt" >> "$work/$name.txt"
    done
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
if [ "$compile_only" = 1 ]; then exit 0; fi

status=0
for name in "${names[@]}"; do
    echo "$name $(sha256sum < "$work/$name.txt" | cut -c1-16) $(wc -l < "$work/$name.txt") ticks"
    if ! cmp -s "$work/${names[0]}.txt" "$work/$name.txt"; then status=1; fi
done
if [ "$status" -ne 0 ]; then echo "builds disagree" >&2; fi
for k in "${!runs[@]}"; do
    out="$work/${names[0]}.$k.txt"
    for s in ${runs[$k]}; do
        if [ "$s" = --until-caught ] && ! grep -q ' Caught ' "$out"; then
            echo "run $k: the race ended without a catch" >&2
            status=1
        fi
        if [ "$s" = --challenge ] && ! grep -qE '^challenge [0-9]+ (Done$|Pass .*outcome: 3 )' "$out"; then
            echo "run $k (${runs[$k]}): the challenge ended without a success" >&2
            status=1
        fi
    done
done
exit "$status"
