"""A real Prometheus scraping the monitor and the web view while the monitor runs sped up
against the page server, with the page server gone for a while: what Prometheus stored of the
updates is what the monitor's standard error says, both expositions pass promtool, the alert
rules load, and every query of every dashboard panel finds a series.

    scrape_test.py BIN_DIR PROMETHEUS PROMTOOL LIBFAKETIME DASHBOARD RULES
"""
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile
import time

from common import Programs, free_port, get, query, start_prometheus, wait_until

bin_dir, prometheus, promtool, libfaketime, dashboard, rules = map(os.path.abspath, sys.argv[1:7])
SPEED = 30  # a tick a real second
START = datetime.datetime(2013, 1, 4, 14, 5, 0)


def main(work):
    programs = Programs()
    try:
        run(work, programs)
    finally:
        programs.stop_all()


def start_page_server(programs, work, port, start):
    server = programs.start(
        [os.path.join(bin_dir, "Tazel_Page_Server"), "--port", str(port), "--speed", str(SPEED),
         "--start", start.strftime("%Y-%m-%d %H:%M:%S"), "--seed", "7"],
        stdout=subprocess.PIPE, stderr=open(os.path.join(work, "server.err"), "a"))
    return server, int(server.stdout.readline())


def reason_class(reason):
    """The class the monitor counts a failure under, told from the reason it gives."""
    if "ERASED" in reason:
        return "fetch_failed"
    if "no fetch has finished" in reason:
        return "no_page"
    if "Last Updated" in reason:
        return "labels_missing"
    return "page_unreadable"


def run(work, programs):
    run_dir = os.path.join(work, "run")
    os.mkdir(run_dir)
    server, server_port = start_page_server(programs, work, 0, START)
    began = time.monotonic()
    url = "http://127.0.0.1:%d%s" % (server_port, "/content/cdr/html/real_time_system_conditions.html")

    metrics_port = free_port()
    monitor_err = os.path.join(work, "monitor.err")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TAZEL_MORVISH_URL=url,
               LD_PRELOAD=libfaketime, FAKETIME="+0 x%d" % SPEED, NO_FAKE_STAT="1")
    monitor = programs.start(
        [os.path.join(bin_dir, "Tazel_Morvish_1"), "--no-window", "--metrics",
         "127.0.0.1:%d" % metrics_port], cwd=run_dir, env=env, stdout=subprocess.DEVNULL,
        stderr=open(monitor_err, "w"))
    web = programs.start([os.path.join(bin_dir, "Tazel_Morvish_History"), run_dir, "--serve",
                          "127.0.0.1:0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    web_port = int(web.stdout.readline())

    prometheus_port = free_port()
    start_prometheus(programs, prometheus, work, """\
global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
rule_files: ['%s']
scrape_configs:
  - job_name: tazel-morvish-monitor
    static_configs:
      - targets: ['127.0.0.1:%d']
        labels: {monitor: test}
  - job_name: tazel-morvish-web
    static_configs:
      - targets: ['127.0.0.1:%d']
        labels: {monitor: test}
""" % (rules, metrics_port, web_port), prometheus_port)

    def monitor_says(name):
        text = get(metrics_port, "/metrics")
        return sum(float(line.split()[-1]) for line in text.splitlines() if line.startswith(name))

    processed = "tazel_morvish_monitor_updates_processed_total"
    fetch_failed = 'tazel_morvish_monitor_updates_failed_total{reason="fetch_failed"}'
    wait_until(lambda: monitor_says(processed) >= 4, 60, "four processed updates")
    # The fault: no page server for a while, so the fetches bring no page.
    programs.stop(server)
    failed_before = monitor_says(fetch_failed)
    wait_until(lambda: monitor_says(fetch_failed) >= failed_before + 3, 60,
               "three updates failed for want of a page")
    # Back on the same port, its clock where it would have been.
    simulated = START + datetime.timedelta(seconds=(time.monotonic() - began) * SPEED)
    start_page_server(programs, work, server_port, simulated)
    processed_before = monitor_says(processed)
    wait_until(lambda: monitor_says(processed) >= processed_before + 3, 60,
               "three processed updates after the fault")
    wait_until(lambda: query(prometheus_port, "tazel_morvish_record_timestamp_seconds"), 30,
               "a scrape of the web view with a record")

    # Both expositions as promtool reads them.
    for port in (metrics_port, web_port):
        check = subprocess.run([promtool, "check", "metrics"], input=get(port, "/metrics").encode(),
                               capture_output=True)
        assert check.returncode == 0, check

    # Every query of every panel, as Grafana would send it over a short range.
    with open(dashboard) as f:
        panels = json.load(f)["panels"]
    empty = []
    for panel in panels:
        for target in panel["targets"]:
            expr = target["expr"].replace("$__rate_interval", "1m")
            if not query(prometheus_port, expr):
                empty.append((panel["title"], expr))
    assert not empty, empty
    # The rules loaded, as Prometheus reports them.
    groups = json.loads(get(prometheus_port, "/api/v1/rules"))["data"]["groups"]
    assert sum(len(g["rules"]) for g in groups) == 5, groups

    # A picture of what the panels show, when asked for: scripts/dashboard-picture.
    picture = os.environ.get("TAZEL_DASHBOARD_PICTURE")
    if picture:
        subprocess.run([os.path.join(os.path.dirname(__file__), "..", "..", "scripts",
                                     "dashboard-picture"), "http://127.0.0.1:%d" % prometheus_port,
                        dashboard, picture, str(int(time.monotonic() - began) + 5)], check=True)

    # What Prometheus stored last, and the ticks that makes: every tick is processed or failed.
    programs.stop(monitor)
    last = {}
    for series in query(prometheus_port, 'last_over_time({__name__=~"%s|%s", job="tazel-morvish-monitor"}[1h])'
                        % (processed, "tazel_morvish_monitor_updates_failed_total")):
        last[series["metric"].get("reason", "processed")] = int(float(series["value"][1]))
    ticks = sum(last.values())
    lines = re.findall(r"tick (\d+): failed update \S*: (.*)", open(monitor_err).read())
    said = {}
    for tick, reason in lines:
        if int(tick) <= ticks:
            said[reason_class(reason)] = said.get(reason_class(reason), 0) + 1
    stored = {k: v for k, v in last.items() if k != "processed" and v}
    assert stored == said, (stored, said, ticks)
    assert last["processed"] >= 4 and said.get("fetch_failed", 0) >= 3, last
    print("ok: %d ticks, %d processed, failed %s" % (ticks, last["processed"], said))


if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as work:
        main(work)
