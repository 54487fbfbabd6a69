#!/usr/bin/env bash
# run_digests.sh PROGRAM LIST
# Runs the replay tool PROGRAM over the pages named in LIST (one a line, as --files-from reads
# them) in each of its three kinds of output, each in a fresh working directory, and prints the
# SHA-256 of what each run gave: its standard output, standard error and exit status, and every
# file it left. Two builds of the tool that print the same digests behave the same over LIST:
#   bin/make_page_files /tmp/week 20160 && (cd /tmp/week && ls page_* >list)
#   tools/replay/run_digests.sh OLD/Tazel_Morvish_Replay /tmp/week/list >old.txt
#   tools/replay/run_digests.sh NEW/Tazel_Morvish_Replay /tmp/week/list | diff old.txt -
set -euo pipefail
program=$(realpath "$1")
list=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for mode in "" --changes --quiet; do
    work=$scratch/work${mode}
    mkdir "$work"
    status=0
    # From the list's folder, so that relative names in it are found.
    (cd "$(dirname "$list")" &&
        "$program" --workdir "$work" $mode --no-sync --files-from "$list") \
        >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
    echo "mode ${mode:-full}: status $status"
    echo "  stdout $(sha256sum <"$scratch/stdout" | cut -d' ' -f1) $(wc -c <"$scratch/stdout") bytes"
    echo "  stderr $(sha256sum <"$scratch/stderr" | cut -d' ' -f1)"
    (cd "$work" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum | sed 's/^/  /')
done
