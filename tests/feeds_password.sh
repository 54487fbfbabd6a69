#!/usr/bin/env bash
# The real monitor with MQTT on and a wrong password: it runs on, says so in one line on its
# standard error however often it tries again, and the password shows nowhere: not in its
# output, not in a file it leaves, not on the broker.
#
#   feeds_password.sh BIN_DIR MOSQUITTO MOSQUITTO_PASSWD
set -euo pipefail
bin=$(cd "$1" && pwd)
mosquitto=$2
mosquitto_passwd=$3

work=$(mktemp -d)
broker_pid=""
monitor_pid=""
cleanup() {
    [ -n "$monitor_pid" ] && kill "$monitor_pid" 2>/dev/null || true
    [ -n "$broker_pid" ] && kill "$broker_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- monitor's standard error ---" >&2
    cat "$work/monitor.err" >&2 || true
    exit 1
}

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
right="Right-Horse-Battery-7"
wrong="Wrong-Staple-Guess-9"
"$mosquitto_passwd" -c -b "$work/passwords" monitor "$right"
{
    echo "listener $port 127.0.0.1"
    echo "allow_anonymous false"
    echo "password_file $work/passwords"
    [ "$(id -u)" -eq 0 ] && echo "user root"
} >"$work/mosquitto.conf"
"$mosquitto" -c "$work/mosquitto.conf" -v >"$work/broker.log" 2>&1 &
broker_pid=$!

mkdir -p "$work/run"
printf '%s\n' "$wrong" >"$work/password"
cat >"$work/run/Tazel_Morvish_Settings.ini" <<INI
[mqtt]
enabled = true
port = $port
username = monitor
password_file = $work/password
INI
cd "$work/run"
QT_QPA_PLATFORM=offscreen TAZEL_MORVISH_URL="http://127.0.0.1:9/none" \
    "$bin/Tazel_Morvish_1" >"$work/monitor.out" 2>"$work/monitor.err" &
monitor_pid=$!
# Attempts at 0, 1 and 3 seconds: three refusals, each after the first one said in no more
# lines. Up to 20 seconds for them on a loaded machine.
refusals=0
for _ in $(seq 200); do
    refusals=$(grep -c "not authorised" "$work/broker.log" || true)
    [ "$refusals" -ge 3 ] && break
    sleep 0.1
done
kill -0 "$monitor_pid" 2>/dev/null || fail "the monitor stopped"
[ "$refusals" -ge 3 ] || fail "the broker saw $refusals refused attempts, expected 3 or more"
lines=$(grep -c "mqtt:" "$work/monitor.err" || true)
[ "$lines" -eq 1 ] || fail "$lines lines about the connection, expected 1"
grep -q "mqtt: cannot connect to 127.0.0.1:$port: the broker refused: Connection Refused: not authorised" \
    "$work/monitor.err" || fail "the line does not say the broker refused"
if grep -rqF -- "$wrong" "$work/monitor.out" "$work/monitor.err" "$work/run" "$work/broker.log"; then
    fail "the password shows in the output, a file or the broker's log"
fi
echo "feeds_password: ok"
