"""A month of records carried into time-series databases: the replay tool records a month of
simulated pages, --openmetrics writes them, promtool makes blocks of them and a real Prometheus
started on those blocks holds every record with its value; VictoriaMetrics imports the same
file and counts the same.

    backfill_test.py BIN_DIR PROMETHEUS PROMTOOL VICTORIA_METRICS
"""
import csv
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

from common import Programs, free_port, get, query, start_prometheus, wait_until

bin_dir, prometheus, promtool, victoria = map(os.path.abspath, sys.argv[1:5])
history = os.path.join(bin_dir, "Tazel_Morvish_History")
# Two ticks a simulated minute: 30 days and a little.
PAGES = 2 * 60 * 24 * 30 + 200
MONTH = "32d"
NAMES = ["tazel_morvish_frequency_hertz", "tazel_morvish_time_error_seconds",
         "tazel_morvish_demand_watts", "tazel_morvish_capacity_watts", "tazel_morvish_wind_watts",
         "tazel_morvish_wind_demand_ratio", "tazel_morvish_dc_tie_flow_watts",
         "tazel_morvish_dc_net_flow_watts"]


def count_each_series(port, at):
    """count_over_time of every series over the month, by name and tie."""
    counts = {}
    for name in NAMES:
        for series in query(port, "count_over_time(%s[%s])" % (name, MONTH), at):
            counts[(name, series["metric"].get("tie", ""))] = int(series["value"][1])
    return counts


def unix_time(iso):
    return int(datetime.datetime.fromisoformat(iso).timestamp())


def main(work):
    programs = Programs()
    try:
        run(work, programs)
    finally:
        programs.stop_all()


def run(work, programs):
    pages = os.path.join(work, "pages")
    records_dir = os.path.join(work, "records")
    os.mkdir(records_dir)
    subprocess.run([os.path.join(bin_dir, "make_page_files"), pages, str(PAGES)], check=True)
    names = "\n".join(sorted(os.listdir(pages)))
    subprocess.run([os.path.join(bin_dir, "Tazel_Morvish_Replay"), "--workdir", records_dir,
                    "--quiet", "--no-sync", "--files-from", "-"],
                   input=names.encode(), cwd=pages, check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(pages)

    # The records as the CSV export gives them: the independent account of what was recorded.
    out = subprocess.run([history, records_dir, "--records-csv", "-"], check=True,
                         capture_output=True).stdout.decode()
    rows = list(csv.DictReader(out.splitlines()))
    assert len(rows) > 40000, len(rows)
    frequency = {unix_time(r["time"]): float(r["frequency_hz"]) for r in rows}
    demand = {unix_time(r["time"]): float(r["demand_mw"]) * 1e6 for r in rows}
    assert len(frequency) == len(rows), "two records at one instant"

    om = os.path.join(work, "month.om")
    subprocess.run([history, records_dir, "--openmetrics", om], check=True)
    with open(om, "rb") as f:
        text = f.read()
    assert text.endswith(b"\n# EOF\n"), text[-40:]

    # The span's edges: no record, only the end; a day that is no day, bad usage.
    empty = subprocess.run([history, records_dir, "--openmetrics", "-", "--from", "2001-01-01",
                            "--to", "2001-01-31"], capture_output=True)
    assert empty.returncode == 0 and empty.stdout == b"# EOF\n", empty
    bad = subprocess.run([history, records_dir, "--openmetrics", "-", "--from", "2013-02-30"],
                         capture_output=True)
    assert bad.returncode == 2 and bad.stdout == b"", bad

    # Prometheus: the blocks first, then a server started on them. Blocks from 2013 are older
    # than any default retention, which would delete them at the start.
    data = os.path.join(work, "data")
    subprocess.run([promtool, "tsdb", "create-blocks-from", "openmetrics", om, data,
                    "--max-block-duration=768h"], check=True, stdout=subprocess.DEVNULL)
    port = free_port()
    start_prometheus(programs, prometheus, work, "global:\n  scrape_interval: 1m\n", port,
                     ["--storage.tsdb.retention.time=100y"])
    last = max(frequency)
    counts = count_each_series(port, last)
    # The twelve readings, the five DC ties by their label.
    assert len(counts) == 12 and set(counts.values()) == {len(rows)}, (counts, len(rows))

    for name, expected, scale in (("tazel_morvish_frequency_hertz", frequency, 1),
                                  ("tazel_morvish_demand_watts", demand, 1e6)):
        samples = query(port, "%s[%s]" % (name, MONTH), last)[0]["values"]
        got = {int(t): float(v) for t, v in samples}
        assert got.keys() == expected.keys(), name
        wrong = [t for t in got if abs(got[t] - expected[t]) > 1e-9 * scale]
        assert not wrong, (name, wrong[:5])

    # VictoriaMetrics: the same file through its import.
    vm_port = free_port()
    programs.start([victoria, "-storageDataPath=" + os.path.join(work, "vm"),
                    "-httpListenAddr=127.0.0.1:%d" % vm_port, "-retentionPeriod=100y",
                    "-loggerLevel=ERROR"], stdout=subprocess.DEVNULL,
                   stderr=open(os.path.join(work, "vm.err"), "w"))
    wait_until(lambda: get(vm_port, "/health") is not None, 30, "VictoriaMetrics")
    get(vm_port, "/api/v1/import/prometheus", data=text)
    get(vm_port, "/internal/force_flush")
    vm_counts = {}
    def counted():
        nonlocal vm_counts
        vm_counts = count_each_series(vm_port, last)
        return len(vm_counts) == 12
    wait_until(counted, 30, "VictoriaMetrics to show the import")
    assert vm_counts == counts, (vm_counts, counts)
    print("ok: %d records a series, %d bytes of OpenMetrics" % (len(rows), len(text)))


if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as work:
        main(work)
