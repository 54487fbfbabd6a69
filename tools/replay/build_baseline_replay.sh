#!/usr/bin/env bash
# build_baseline_replay.sh SOURCE_DIR COMMIT OUT_DIR [CMAKE OPTION...]
# Builds Tazel_Morvish_Replay as it was at COMMIT of SOURCE_DIR's history into OUT_DIR/bin, to
# take again the digests of its output that replay_modes_test holds today's to, byte for byte.
# Built once: a second call with the same COMMIT finds it there.
set -euo pipefail
source_dir=$1 commit=$2 out=$3
shift 3
program=$out/bin/Tazel_Morvish_Replay
if [ -x "$program" ] && [ "$(cat "$out/commit" 2>/dev/null)" = "$commit" ]; then
    exit 0
fi
if ! git -C "$source_dir" cat-file -e "$commit^{commit}" 2>/dev/null; then
    echo "build_baseline_replay: the history of $source_dir has no commit $commit" \
        "(a shallow clone?): fetch it to compare the replay's output with it" >&2
    exit 1
fi
rm -rf "$out"
mkdir -p "$out/src" "$out/bin"
git -C "$source_dir" archive "$commit" | tar -x -C "$out/src"
# No optimisation: the output does not depend on it, and the build is quicker without.
cmake -S "$out/src" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE= -DTAZEL_BENCHMARKS=OFF \
    "$@" >"$out/configure.log"
cmake --build "$out/build" --target Tazel_Morvish_Replay >"$out/build.log"
cp "$out/build/bin/Tazel_Morvish_Replay" "$program"
echo "$commit" >"$out/commit"
