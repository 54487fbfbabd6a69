#!/usr/bin/env bash
# The real monitor and a service manager's notify socket, without the service manager: a Unix
# datagram socket of the test's own named by NOTIFY_SOCKET, its standard error posing as the
# journal through JOURNAL_STREAM, its clock sped up, and a page that can never be fetched, so
# that every tick fails and says so. Then a stop, through the URL file turned into a folder.
#
#   service_notify.sh BIN_DIR
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/programs.sh"
bin=$(cd "$1" && pwd)
speed=60

work=$(mktemp -d)
listener=""
cleanup() {
    stop_monitor
    [ -z "$listener" ] || kill "$listener" 2>/dev/null || true
    if [ "${KEEP_WORK:-}" = "" ]; then rm -rf "$work"; else echo "kept $work"; fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- notifications ---" >&2
    cat "$work/notify.log" >&2 || true
    echo "--- monitor ---" >&2
    tail -5 "$work/monitor.out" >&2 || true
    exit 1
}
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$work/run"

# Each datagram as one line, its own newlines shown as |.
socket=$work/notify.sock
python3 -u -c '
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
with open(sys.argv[2], "a", buffering=1) as out:
    while True:
        out.write(s.recv(65536).decode("utf-8", "replace").replace("\n", "|") + "\n")
' "$socket" "$work/notify.log" &
listener=$!
wait_for '[ -S "$socket" ]' 10 || fail "the test's socket did not appear"

# Nothing listens on port 1 of the loopback: every fetch fails.
: >"$work/monitor.out"
NOTIFY_SOCKET=$socket WATCHDOG_USEC=120000000 JOURNAL_STREAM=$(stat -c %d:%i "$work/monitor.out") \
    start_monitor_sped_up "$bin" "$work/run" "$work/monitor.out" "http://127.0.0.1:1/page" "$speed" ||
    fail "the monitor did not start"
wait_for 'grep -q "^READY=1$" "$work/notify.log"' 10 || fail "no READY=1"
[ "$(head -n1 "$work/notify.log")" = "READY=1" ] || fail "READY=1 was not the first notification"
ticks() { grep -c ': failed update ' "$work/monitor.out" || true; }
wait_for '[ "$(ticks)" -ge 3 ]' 30 || fail "fewer than 3 ticks"

# SIGTERM quits the event loop: it says STOPPING=1 and ends within 2 s, and a restart goes on.
kill -TERM "$monitor_pid"
wait_for '! running "$monitor_pid"' 2 || fail "the monitor outlived SIGTERM by 2 s"
status=0
wait "$monitor_group" || status=$?
monitor_group="" monitor_pid=""
[ "$status" -eq 0 ] || fail "SIGTERM ended the monitor with $status"
sleep 0.2
[ "$(tail -n1 "$work/notify.log")" = "STOPPING=1" ] || fail "SIGTERM: no STOPPING=1 at the end"
: >"$work/notify.log"
: >"$work/monitor.out"
NOTIFY_SOCKET=$socket WATCHDOG_USEC=120000000 JOURNAL_STREAM=$(stat -c %d:%i "$work/monitor.out") \
    start_monitor_sped_up "$bin" "$work/run" "$work/monitor.out" "http://127.0.0.1:1/page" \
    "$speed" || fail "the monitor did not start again"
wait_for '[ "$(ticks)" -ge 1 ]' 30 || fail "no tick after the restart"

# A stop: the URL file cannot be replaced once a folder stands in its place. The tick that stops
# never returns, so it sends no WATCHDOG=1.
url_file=$work/run/Tazel_Morvish_URL.txt
wait_for 'rm -f "$url_file" && mkdir "$url_file" 2>/dev/null' 10 || fail "the URL file stayed a file"
wait_for 'grep -q ": stopped: " "$work/monitor.out"' 10 || fail "the monitor did not stop"
wait_for '! running "$monitor_pid"' 2 || fail "the monitor did not exit within 2 s of its stop"
status=0
wait "$monitor_group" || status=$?
monitor_group="" monitor_pid=""
[ "$status" -eq 1 ] || fail "the stop ended the monitor with $status, not 1"
sleep 0.2 # the last datagram on its way to the file

notes=$(cat "$work/notify.log")
[ "$(tail -n1 <<<"$notes")" = "STOPPING=1" ] || fail "STOPPING=1 was not the last notification"
watchdogs=$(grep -c '^WATCHDOG=1|STATUS=' <<<"$notes" || true)
[ "$watchdogs" -eq "$(ticks)" ] || fail "$watchdogs WATCHDOG=1 for $(ticks) ticks"
# The last tick's status gives what its line gave: the reason and the count.
last=$(grep ': failed update ' "$work/monitor.out" | tail -n1)
count=$(sed 's/.*: failed update \([0-9]*\): .*/\1/' <<<"$last")
reason=${last#*: failed update "$count": }
status_line=$(grep '^WATCHDOG=1|STATUS=' <<<"$notes" | tail -n1)
noun="failed updates"
[ "$count" = 1 ] && noun="failed update"
[ "$status_line" = "WATCHDOG=1|STATUS=failed: $reason, $count $noun" ] ||
    fail "the last status '$status_line' does not give '$reason' and $count"
# To the journal, each line carries its priority: a failed update a warning, the stop an error.
grep ': failed update ' "$work/monitor.out" | grep -qv '^<4>' &&
    fail "a failed update's line lacks <4>"
grep -q '^<3>[0-9:]* tick [0-9]*: stopped: ' "$work/monitor.out" || fail "the stop's line lacks <3>"
echo "ok: READY=1, $watchdogs WATCHDOG=1 for $(ticks) ticks, '$status_line', STOPPING=1"
