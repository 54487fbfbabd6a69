# The real programs started and stopped from shell, and the checks on the files they leave:
# sourced by scripts/run, scripts/soak and the tests/*.sh that run them.
#
# The starts set these, in the shell that sources this file; each stop may be called again.
server_pid=""    # the page server
server_port=""   # the port it listens on
page_url=""      # the page's address on it, as the server announced it
monitor_group="" # the process group of the monitor and whatever runs it (xvfb-run, say)
monitor_pid=""   # the monitor itself, for what /proc says of it

running_log=Tazel_System_Conditions_Output.txt

# start_page_server BIN_DIR OUT_DIR [OPTION...]
# Starts BIN_DIR/Tazel_Page_Server with the options, its first line (the port) in
# OUT_DIR/server.out and its messages and request log in OUT_DIR/server.err, and waits until it
# listens. When it stops instead, prints its own message and returns 1.
start_page_server() {
    local bin=$1 out=$2
    shift 2
    "$bin/Tazel_Page_Server" "$@" >"$out/server.out" 2>"$out/server.err" &
    server_pid=$!
    server_port=""
    page_url=""
    local _
    for _ in $(seq 100); do
        server_port=$(head -n1 "$out/server.out" 2>/dev/null || true)
        # The address it announces on standard error right after the port holds the page's
        # path as the build made it.
        page_url=$(sed -n '1s/^page server: \(http:.*\)$/\1/p' "$out/server.err" 2>/dev/null || true)
        [ -n "$server_port" ] && [ -n "$page_url" ] && return 0
        if ! kill -0 "$server_pid" 2>/dev/null; then
            wait "$server_pid" 2>/dev/null || true
            server_pid=""
            cat "$out/server.err" >&2
            return 1
        fi
        sleep 0.1
    done
    echo "the page server printed no port in 10 s" >&2
    return 1
}

stop_page_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=""
    fi
}

# start_monitor BIN_DIR WORK_DIR OUT_FILE URL [WRAPPER...]
# Starts BIN_DIR/Tazel_Morvish_1 in WORK_DIR on the page URL, run by WRAPPER when given (a
# command that runs the program after it), with its standard output and error in OUT_FILE ("-":
# those of the caller).
# The monitor and its wrapper get a process group of their own, so that stop_monitor ends
# both: a wrapper ended alone would leave the monitor ticking. The fetchers it starts are not
# in it (they start in sessions of their own), so a fetch under way finishes after the stop.
start_monitor() {
    local bin=$1 work=$2 out=$3 url=$4
    shift 4
    # In a script, a job in the background is no group leader, so setsid makes this very
    # process the leader of a new group instead of forking.
    if [ "$out" = - ]; then
        (cd "$work" && TAZEL_MORVISH_URL=$url exec setsid "$@" "$bin/Tazel_Morvish_1") &
    else
        (cd "$work" && TAZEL_MORVISH_URL=$url exec setsid "$@" "$bin/Tazel_Morvish_1") >"$out" 2>&1 &
    fi
    monitor_group=$!
    monitor_pid=""
    local _
    for _ in $(seq 100); do
        monitor_pid=$(pgrep -g "$monitor_group" -x Tazel_Morvish_1 || true)
        [ -n "$monitor_pid" ] && return 0
        kill -0 "$monitor_group" 2>/dev/null || break
        sleep 0.05
    done
    [ "$out" = - ] || tail -n 3 "$out" >&2
    return 1
}

# The preload library that speeds up a program's clock, or nothing when it is not installed.
faketime_library() {
    local f
    for f in /usr/lib/*/faketime/libfaketimeMT.so.1 /usr/lib/faketime/libfaketimeMT.so.1; do
        [ -e "$f" ] && { echo "$f"; return 0; }
    done
    return 1
}

# sped_up_clock SPEED
# Sets `sped_up` to the words that run a command with its clock (and its children's, which
# inherit the preload) running SPEED times as fast as the real one: "${sped_up[@]}" COMMAND.
# Not the faketime wrapper: it keeps a semaphore and a shared memory segment named after its
# own process id, leaves both behind whenever it is stopped by a signal, and then refuses to
# start ("sem_open: File exists") once a later wrapper is given the same id again; the library
# alone goes on without them when it finds its name taken. Without the wrapper, each fetcher's
# sped-up clock starts from the real time at its start, and none of them reads the time for
# anything but its own timeouts.
sped_up=()
sped_up_clock() {
    local library
    library=$(faketime_library) || { echo "libfaketime is not installed" >&2; return 1; }
    # libfaketime also shifts the times stat() reports; fontconfig then finds every font cache
    # out of date and rebuilds them all in each fetcher, which costs ~0.4 s of CPU per start and
    # makes the fetcher miss its tick. The programs never look at file times.
    sped_up=(env "LD_PRELOAD=$library" "FAKETIME=+0 x$1" NO_FAKE_STAT=1)
}

# start_monitor_sped_up BIN_DIR WORK_DIR OUT_FILE URL SPEED
# The monitor offscreen, its clock (and its fetchers') running SPEED times as fast as the real
# one.
start_monitor_sped_up() {
    sped_up_clock "$5" || return 1
    QT_QPA_PLATFORM=offscreen start_monitor "$1" "$2" "$3" "$4" "${sped_up[@]}"
}

# wait_for COMMAND SECONDS
# Waits up to SECONDS real seconds for the shell COMMAND to succeed.
wait_for() {
    local _
    for _ in $(seq $(($2 * 10))); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

# True while the process runs; one that has ended but is not yet waited for does not.
running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}

# The monitor first, so that its wrapper ends as it does after the monitor's own stop (xvfb-run
# then stops its X server and removes its files); then whatever is left of the group.
stop_monitor() {
    [ -n "$monitor_group" ] || return 0
    [ -z "$monitor_pid" ] || kill "$monitor_pid" 2>/dev/null || true
    local _
    for _ in $(seq 50); do
        running "$monitor_group" || break
        sleep 0.1
    done
    kill -- "-$monitor_group" 2>/dev/null || true
    wait "$monitor_group" 2>/dev/null || true
    monitor_group=""
    monitor_pid=""
}

# Every line the monitor wrote in WORK_DIR, in order and without CR: the dated logs sort by
# year and day of year, and the running log holds the latest.
all_log_lines() {
    local work=$1 log dated=()
    for log in "$work"/TAZEL_MORVISH_LOG_*.txt; do
        [ -e "$log" ] && dated+=("$log")
    done
    cat "${dated[@]}" "$work/$running_log" | tr -d '\r'
}

# The record lines among the lines on standard input.
record_lines() {
    grep '^[0-9]\{4\},' || true
}

# How many minutes the record lines on standard input hold more than once: the monitor writes
# one record per minute of the page's time.
minutes_recorded_twice() {
    cut -d, -f1-6 | sort | uniq -d | wc -l
}

# How many requests for the page the server's log (OUT_DIR/server.err) shows.
fetches_answered() {
    local path="/${page_url#http://*/}"
    grep -c -F " GET $path" "$1/server.err" || true
}
