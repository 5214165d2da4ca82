#!/usr/bin/env bash
# Builds and runs the visualizer benchmarks: DrawData per mode (CPU ms per buffer), then the CPU
# of the whole jukebox window per mode while a real player plays the loud two-tone song and white
# noise, under Xvfb at 1920 x 1080 (offscreen when Xvfb is missing).
#
# Usage: bench/visualizer/run.sh [SECONDS] [SCREENSHOT_FOLDER] [BUILD_DIR]
#   SECONDS per mode (default 10; the goal is stated over 60 s, a shorter run shows the same
#   steady load); with a folder, each mode's window is saved there as mode-N.png.
# Environment:
#   VIS_ARGS       options for both benchmarks: the settings of section "Visualizations" and the
#                  modes, e.g. "--colors=3 --speed=2 --buffer=10 --modes=4,7" (those settings are
#                  the default).
#   VIS_REFERENCE  a commit to compare with: its jukebox is built in BUILD_DIR-reference with
#                  these benchmarks, both are run back to back twice (reference, this tree,
#                  reference, this tree), and each table is printed with the four figures of a
#                  cell side by side. The build's output goes to standard error.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-10}"
shots="${2:-}"
build="${3:-$root/build}"
read -r -a args <<<"${VIS_ARGS:-}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
targets=(--target visualizer_bench visualizer_cpu_bench)
cmake --preset bench -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "${KJ_JOBS:-$(nproc)}" "${targets[@]}" >&2
[[ -n "$shots" ]] && mkdir -p "$shots" && shots="$(realpath "$shots")"

# Both benchmarks of one build; their tables on standard output.
run_build() {
    local b="$1"
    "$b/bench/visualizer/visualizer_bench" "${args[@]}"
    echo
    if command -v xvfb-run >/dev/null; then
        xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
            env QT_QPA_PLATFORM=xcb "$b/bench/visualizer/visualizer_cpu_bench" "$seconds" \
            $shots "${args[@]}"
    else
        local config
        config="$(mktemp --suffix=.json)"
        echo '{"screens":[{"name":"s1","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]}' >"$config"
        QT_QPA_PLATFORM="offscreen:configfile=$config" \
            "$b/bench/visualizer/visualizer_cpu_bench" "$seconds" $shots "${args[@]}"
        rm -f "$config"
    fi
}

if [[ -z "${VIS_REFERENCE:-}" ]]; then
    run_build "$build"
    exit 0
fi

# The reference: the commit's sources with this tree's benchmarks, built beside this build.
ref_src="$build-reference-src"
ref_build="$build-reference"
rm -rf "$ref_src"
mkdir -p "$ref_src"
git -C "$root" archive "$VIS_REFERENCE" | tar -x -C "$ref_src"
cp -r "$root/bench/visualizer/." "$ref_src/bench/visualizer/"
CCACHE_BASEDIR="$ref_src" cmake -S "$ref_src" -B "$ref_build" -G Ninja -DKJ_BENCH=ON >/dev/null
CCACHE_BASEDIR="$ref_src" cmake --build "$ref_build" -j "${KJ_JOBS:-$(nproc)}" "${targets[@]}" >&2

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for n in 1 2; do
    echo "run $n: reference ($VIS_REFERENCE)" >&2
    run_build "$ref_build" >"$out/ref$n"
    echo "run $n: this tree" >&2
    run_build "$build" >"$out/new$n"
done
cat "$out/new1"
echo
echo "Side by side, each cell: reference run 1 | this tree run 1 | reference run 2 | this tree run 2"
echo "(reference: $VIS_REFERENCE; this tree: $(git -C "$root" describe --always --dirty))"
# Rows are a label followed by numbers, under a table's heading row; a row's figures from the
# four runs are joined.
awk '
    FNR == 1 { file++; table = "" }
    /^what |^% of a core/ { table = $0; if (!(table in heading)) { heading[table] = 1; order[++rows] = "#" table } next }
    {
        n = 0
        while (NF > 0 && $NF ~ /^-?[0-9]+(\.[0-9]+)?$/) { v[++n] = $NF; NF-- }
        if (n == 0 || table == "") next
        key = table SUBSEP $0
        if (!(key in width)) { order[++rows] = key; width[key] = n }
        for (i = n; i >= 1; i--) cell[key, n - i + 1, file] = v[i]
    }
    END {
        for (r = 1; r <= rows; r++) {
            key = order[r]
            if (substr(key, 1, 1) == "#") { print ""; print substr(key, 2); continue }
            split(key, part, SUBSEP)
            line = sprintf("%-46s", part[2])
            for (c = 1; c <= width[key]; c++) {
                text = ""
                for (f = 1; f <= file; f++) text = text (f > 1 ? " | " : "") cell[key, c, f]
                line = line "   " text
            }
            print line
        }
    }' "$out/ref1" "$out/new1" "$out/ref2" "$out/new2"
