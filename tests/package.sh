#!/usr/bin/env bash
# The Debian package as a user gets it: its checks (lintian, the menu entries, the AppStream
# description, the user units), then installed for real with apt, the installed monitor run
# without a screen against the local page server, and removed again. Needs root (or sudo) for
# apt: scripts/test runs it on the CI machine.
#
#   package.sh DEB BIN_DIR      BIN_DIR: a build's programs, for the page server
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/programs.sh"
deb=$(realpath "$1")
bin=$(cd "$2" && pwd)
speed=60

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
work=$(mktemp -d)
installed=no
cleanup() {
    stop_monitor
    stop_page_server
    [ "$installed" = no ] || "${as_root[@]}" apt-get purge -y -q tazel-morvish >/dev/null 2>&1 || true
    if [ "${KEEP_WORK:-}" = "" ]; then rm -rf "$work"; else echo "kept $work"; fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    tail -5 "$work"/*.out >&2 2>/dev/null || true
    exit 1
}

# No errors; the warnings that stay are printed for the reader.
lintian --info --display-level '>=warning' "$deb" || fail "lintian found errors"

# The files as they will be installed.
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop ||
    fail "desktop-file-validate"
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml ||
    fail "appstreamcli validate"

DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q "$deb" >"$work/apt.out" 2>&1 ||
    fail "apt could not install $deb: $(tail -3 "$work/apt.out")"
installed=yes
for program in Tazel_Morvish_1 Tazel_Morvish_History; do
    [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not on the PATH"
    # Looked for in the package: minimal systems (containers) leave manual pages out.
    [ -e "$work/root/usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
done
[ -x /usr/lib/tazel-morvish/Tazel_Morvish_2 ] || fail "the fetcher is not installed"
# The web unit's program runs on boxes without a screen: no widgets, no charts.
web=/usr/lib/tazel-morvish/Tazel_Morvish_Web
[ -x "$web" ] || fail "the web program is not installed"
! ldd "$web" | grep -q 'Qt6\(Widgets\|Charts\)' || fail "the web program links Qt's widgets"
# The exports start without a toolkit or an HTTP server; the window's program and the web
# program, beside it, have those.
! ldd /usr/lib/tazel-morvish/Tazel_Morvish_History | grep -q 'Qt6\|microhttpd' ||
    fail "the history program links Qt or the HTTP server"
[ -x /usr/lib/tazel-morvish/Tazel_Morvish_History_Window ] || fail "the history's window program is not installed"
# Each user enables the units for themselves; the package enables them for nobody.
enabled=$(compgen -G '/etc/systemd/user/*.wants/tazel-morvish*' || true)
[ -z "$enabled" ] || fail "the package enabled user units for everyone: $enabled"
# Verified once installed, as a user's manager would load them: systemd-analyze checks that the
# programs they run exist. Their manual pages are checked above.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$work/home"
units=(/usr/lib/systemd/user/tazel-morvish.service /usr/lib/systemd/user/tazel-morvish-web.service)
out=$(systemd-analyze --user --man=no verify "${units[@]}" 2>&1) || fail "systemd-analyze verify: $out"
[ -z "$out" ] || fail "systemd-analyze verify: $out"

# The installed monitor, from the PATH, without a screen and in the user's data directory,
# made by the monitor: the fetcher it starts must be found beside the program the link points to.
data=$work/data/tazel-morvish
start_page_server "$bin" "$work" --port 0 --speed "$speed" --start "2013-01-04 14:05:00" --seed 7 ||
    fail "the page server did not start"
sped_up_clock "$speed" || fail "libfaketime is not installed"
(cd "$work/home" && TAZEL_MORVISH_URL=$page_url XDG_DATA_HOME=$work/data \
    exec setsid "${sped_up[@]}" Tazel_Morvish_1 --data-dir --no-window) \
    >"$work/monitor.out" 2>&1 &
monitor_group=$!
records() { all_log_lines "$data" 2>/dev/null | record_lines | wc -l; }
wait_for '[ "$(records)" -ge 2 ]' 30 || fail "the installed monitor recorded nothing in $data"
monitor_pid=$(pgrep -g "$monitor_group" -x Tazel_Morvish_1 || true)
stop_monitor
grep -q "cannot start" "$work/monitor.out" && fail "the installed monitor did not find its fetcher"
[ -z "$(ls -A "$work/home")" ] || fail "the installed monitor wrote in its current directory"

"${as_root[@]}" apt-get remove -y -q tazel-morvish >"$work/apt.out" 2>&1 || fail "apt could not remove it"
installed=no
[ ! -e /usr/bin/Tazel_Morvish_1 ] || fail "Tazel_Morvish_1 outlived the removal"
[ "$(records)" -ge 2 ] || fail "the removal took the records"
# And the machine as it was: no trace of the package in dpkg's state.
"${as_root[@]}" dpkg --purge tazel-morvish >/dev/null || fail "dpkg could not purge it"
echo "ok: checked, installed, $(records) records in the data directory, removed"
