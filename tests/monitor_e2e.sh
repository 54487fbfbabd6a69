#!/usr/bin/env bash
# The real programs together: the monitor (offscreen, its clock sped up by libfaketime, which
# the fetchers it starts inherit) against the local page server, in a fresh working directory.
#
#   monitor_e2e.sh BIN_DIR SPEED REAL_SECONDS START [MIN_DATED_LOGS]
#
# SPEED is both the fake clock's rate and the page server's, so one simulated minute of the
# server passes in every two ticks of the monitor.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/programs.sh"
bin=$(cd "$1" && pwd)
speed=$2
seconds=$3
start=$4
min_dated=${5:-0}

work=$(mktemp -d)
cleanup() {
    stop_monitor
    stop_page_server
    if [ "${KEEP_WORK:-}" = "" ]; then rm -rf "$work"; else echo "kept $work"; fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- running log (head) ---" >&2
    head -20 "$work/run/$running_log" >&2 || true
    echo "--- server log (tail) ---" >&2
    tail -5 "$work/server.err" >&2 || true
    exit 1
}

start_page_server "$bin" "$work" --port 0 --speed "$speed" --start "$start" --seed 7 ||
    fail "the page server did not start"
mkdir -p "$work/run"
start_monitor_sped_up "$bin" "$work/run" "$work/monitor.out" "$page_url" "$speed" ||
    fail "the monitor did not start"
sleep "$seconds"
kill -0 "$monitor_pid" 2>/dev/null || fail "the monitor stopped: $(cat "$work/monitor.out")"
stop_monitor
sleep 1 # let a fetcher under way finish

[ -f "$work/run/$running_log" ] || fail "no running log"
shopt -s nullglob
dated_logs=("$work"/run/TAZEL_MORVISH_LOG_*)
dated=${#dated_logs[@]}
first=$(all_log_lines "$work/run" | sed -n 1p) # sed reads on: no SIGPIPE under pipefail
[ "$first" = "RESTART" ] || fail "the first log line is '$first', not RESTART"
fetches=$(fetches_answered "$work")
[ "$fetches" -ge 2 ] || fail "the page server answered $fetches fetches"
records=$(all_log_lines "$work/run" | record_lines | wc -l)
[ "$records" -ge 1 ] || fail "no record line"
dupes=$(all_log_lines "$work/run" | record_lines | minutes_recorded_twice)
[ "$dupes" -eq 0 ] || fail "$dupes minutes recorded twice"
[ "$dated" -ge "$min_dated" ] || fail "$dated dated logs, expected at least $min_dated"
if [ "$min_dated" -gt 0 ]; then
    grep -q '^Begin ' "$work/run/$running_log" || fail "the running log has no begin line after the rollover"
fi
echo "ok: $fetches fetches, $records records, $dated dated logs"
