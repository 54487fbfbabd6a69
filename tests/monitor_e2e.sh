#!/usr/bin/env bash
# The real programs together: the monitor (offscreen, its clock sped up by libfaketime, which
# the fetchers it starts inherit) against the local page server, in a fresh working directory.
#
#   monitor_e2e.sh BIN_DIR SPEED REAL_SECONDS START [MIN_DATED_LOGS]
#
# SPEED is both the fake clock's rate and the page server's, so one simulated minute of the
# server passes in every two ticks of the monitor.
set -euo pipefail
bin=$(cd "$1" && pwd)
speed=$2
seconds=$3
start=$4
min_dated=${5:-0}

work=$(mktemp -d)
server_pid=""
monitor_pid=""
# faketime runs the monitor as its child, so the monitor gets a process group of its own and
# the whole group is stopped: killing faketime alone would leave the monitor ticking.
stop_monitor() {
    kill -- "-$monitor_pid" 2>/dev/null || true
    wait "$monitor_pid" 2>/dev/null || true
    monitor_pid=""
}
cleanup() {
    [ -n "$monitor_pid" ] && stop_monitor
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    if [ "${KEEP_WORK:-}" = "" ]; then rm -rf "$work"; else echo "kept $work"; fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- running log (head) ---" >&2
    head -20 "$work/run/Tazel_System_Conditions_Output.txt" >&2 || true
    echo "--- server log (tail) ---" >&2
    tail -5 "$work/server.err" >&2 || true
    exit 1
}

"$bin/Tazel_Page_Server" --port 0 --speed "$speed" --start "$start" --seed 7 \
    >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do
    port=$(head -n1 "$work/server.out" 2>/dev/null || true)
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "${port:-}" ] || fail "the page server printed no port"

mkdir -p "$work/run"
# Without this, libfaketime shifts file times too, and every Qt process rebuilds its font caches.
export NO_FAKE_STAT=1
cd "$work/run"
TAZEL_MORVISH_URL="http://127.0.0.1:$port/content/cdr/html/real_time_system_conditions.html" \
    QT_QPA_PLATFORM=offscreen setsid faketime -f "+0 x$speed" "$bin/Tazel_Morvish_1" \
    >"$work/monitor.out" 2>&1 &
monitor_pid=$!
sleep "$seconds"
kill -0 "$monitor_pid" 2>/dev/null || fail "the monitor stopped: $(cat "$work/monitor.out")"
stop_monitor
sleep 1 # let a fetcher under way finish

log=Tazel_System_Conditions_Output.txt
[ -f "$log" ] || fail "no running log"
shopt -s nullglob
dated_logs=(TAZEL_MORVISH_LOG_*)
dated=${#dated_logs[@]}
all_lines() { cat "${dated_logs[@]}" "$log" | tr -d '\r'; }
first=$(all_lines | head -n1)
[ "$first" = "RESTART" ] || fail "the first log line is '$first', not RESTART"
fetches=$(grep -c 'real_time_system_conditions' "$work/server.err" || true)
[ "$fetches" -ge 2 ] || fail "the page server answered $fetches fetches"
records=$(all_lines | grep -c '^[0-9]\{4\},' || true)
[ "$records" -ge 1 ] || fail "no record line"
# One record per simulated minute at most: no minute recorded twice.
dupes=$(all_lines | grep '^[0-9]\{4\},' | cut -d, -f1-6 | sort | uniq -d | wc -l)
[ "$dupes" -eq 0 ] || fail "$dupes minutes recorded twice"
[ "$dated" -ge "$min_dated" ] || fail "$dated dated logs, expected at least $min_dated"
if [ "$min_dated" -gt 0 ]; then
    grep -q '^Begin ' "$log" || fail "the running log has no begin line after the rollover"
fi
echo "ok: $fetches fetches, $records records, $dated dated logs"
