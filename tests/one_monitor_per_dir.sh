#!/usr/bin/env bash
# Two real monitors on one working directory: the second must say so and leave every file
# alone, while the first goes on recording into the running log under its name; a first one
# killed outright must leave the directory free at once. And a monitor that must stop says why
# on its standard error; without a screen, where no dialog can be closed, both exit at once.
#
#   one_monitor_per_dir.sh BIN_DIR
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/programs.sh"
bin=$(cd "$1" && pwd)
speed=60

work=$(mktemp -d)
cleanup() {
    stop_monitor
    stop_page_server
    if [ "${KEEP_WORK:-}" = "" ]; then rm -rf "$work"; else echo "kept $work"; fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.out; do
        echo "--- $f ---" >&2
        tail -5 "$f" >&2 || true
    done
    exit 1
}
run=$work/run
mkdir -p "$run"
# Qt asks for a private runtime folder and warns at every start when there is none.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
records() { all_log_lines "$run" 2>/dev/null | record_lines | wc -l; }
restarts() { all_log_lines "$run" 2>/dev/null | grep -c '^RESTART$' || true; }

start_page_server "$bin" "$work" --port 0 --speed "$speed" --start "2013-01-04 14:05:00" --seed 7 ||
    fail "the page server did not start"

# The first monitor, recording.
start_monitor_sped_up "$bin" "$run" "$work/first.out" "$page_url" "$speed" ||
    fail "the first monitor did not start"
a_pid=$monitor_pid
wait_for '[ "$(records)" -ge 2 ]' 30 || fail "the first monitor recorded nothing"

# The second, in the same directory: one line naming the directory, and not a byte changed.
# What a second monitor would change: the logs, the merge file, the excursion files and the lock
# file. The exchange files (and their temporaries) belong to the first one's ticks meanwhile.
kept_files() {
    (cd "$run" && ls -A | grep -E '^(Tazel_System_Conditions_Output(_Temp)?\.txt|TAZEL_MORVISH_LOG.*|FREQ_.*|\.Tazel_Morvish\.lock)$' |
        sort | xargs -d '\n' md5sum)
}
before=$(kept_files)
# Without a screen there is nobody to close a dialog: each way of having none must end the
# second monitor at once, with its status and its one line.
for how in QT_QPA_PLATFORM=offscreen --no-window; do
    case $how in
    --*) second=(env -u QT_QPA_PLATFORM "$bin/Tazel_Morvish_1" "$how") ;;
    *) second=(env "$how" "$bin/Tazel_Morvish_1") ;;
    esac
    began=$(date +%s%N)
    status=0
    (cd "$run" && TAZEL_MORVISH_URL=$page_url exec timeout 20 "${second[@]}") \
        >"$work/second.out" 2>&1 || status=$?
    took_ms=$((($(date +%s%N) - began) / 1000000))
    [ "$status" -eq 4 ] || fail "the second monitor ($how) exited with $status, not 4"
    ((took_ms < 2000)) || fail "the second monitor ($how) took $took_ms ms to exit"
    grep -q "Tazel_Morvish_1 does not start: another monitor is already running in '$run'" \
        "$work/second.out" || fail "the second monitor ($how) did not say that another runs in $run"
    [ "$(grep -c "does not start" "$work/second.out")" -eq 1 ] ||
        fail "the second monitor ($how) said it twice"
done
# The first may have written since, so only what the second would have changed is compared: the
# logs as far as they went, and the merge file.
[ "$(restarts)" -eq 1 ] || fail "the second monitor merged the running log"
after=$(kept_files)
[ "$(grep -v "$running_log" <<<"$before")" = "$(grep -v "$running_log" <<<"$after")" ] ||
    fail "the second monitor changed a file: $(diff <(echo "$before") <(echo "$after"))"

# The first goes on recording into the running log it holds, under its name.
had=$(records)
wait_for '[ "$(records)" -ge $((had + 3)) ]' 30 ||
    fail "the first monitor's records stopped reaching the running log ($had, then $(records))"

# Killed outright, it leaves the directory free at once: a new monitor starts and merges.
kept=$(all_log_lines "$run" | record_lines)
kill -KILL "$a_pid"
wait_for '! running "$a_pid"' 5 || fail "the first monitor outlived SIGKILL"
stop_monitor
start_monitor_sped_up "$bin" "$run" "$work/third.out" "$page_url" "$speed" ||
    fail "a monitor started after the kill did not start"
wait_for '[ "$(restarts)" -eq 2 ]' 10 ||
    fail "the monitor started after the kill did not take over: $(cat "$work/third.out")"
grep -q "does not start" "$work/third.out" && fail "the lock outlived the monitor killed"
wait_for '[ "$(records)" -gt "$(wc -l <<<"$kept")" ]' 30 || fail "no record after the restart"
stop_monitor
sleep 1 # a fetcher under way finishes
now=$(all_log_lines "$run" | record_lines)
lost=$(comm -23 <(sort <<<"$kept") <(sort <<<"$now") | wc -l)
[ "$lost" -eq 0 ] || fail "$lost records of the first monitor were lost"
# Within one run each minute once; a restart may take its predecessor's last page again.
dupes=$(minutes_recorded_twice <<<"$kept")
[ "$dupes" -eq 0 ] || fail "$dupes minutes recorded twice by the first monitor"

# A stop: the URL file cannot be written where a folder stands in its place.
stopping=$work/stopping
mkdir -p "$stopping/Tazel_Morvish_URL.txt"
start_monitor_sped_up "$bin" "$stopping" "$work/stopping.out" "$page_url" "$speed" ||
    fail "the monitor for the stop did not start"
wait_for 'grep -q "tick 1: stopped: file error: cannot .* '"'Tazel_Morvish_URL.txt'"' (the URL file): " "$work/stopping.out"' 10 ||
    fail "a stop left no line on the standard error"
# Offscreen, no dialog holds it: it ends at once, and says so once.
wait_for '! running "$monitor_pid"' 2 || fail "the monitor stopped offscreen did not exit within 2 s"
status=0
wait "$monitor_group" || status=$?
monitor_group="" monitor_pid=""
[ "$status" -eq 1 ] || fail "the monitor stopped offscreen exited with $status, not 1"
[ "$(grep -c "stopped:" "$work/stopping.out")" -eq 1 ] || fail "the stop was reported more than once"

echo "ok: $(wc -l <<<"$now") records, none lost, none twice; the second monitor refused"
