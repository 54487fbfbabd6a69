#!/usr/bin/env python3
"""A real headless Chromium on the server's pages, over logs the replay tool wrote from a
simulated day that crosses midnight: the readings are the last record's, the event rows are the
events download's, every chart drew its points, and a record appended shows without a reload.

usage: web_browser_test.py HISTORY REPLAY MAKE_PAGE_FILES CHROMIUM [SCREENSHOT_DIR]
Chromium is driven over --remote-debugging-pipe (the DevTools protocol, one JSON message per
NUL), so nothing listens on a port but the server under test."""

import base64
import json
import os
import re
import subprocess
import sys
import tempfile
import time

history, replay, make_pages, chromium = map(os.path.abspath, sys.argv[1:5])
screenshot_dir = sys.argv[5] if len(sys.argv) > 5 else None
RUNNING = "Tazel_System_Conditions_Output.txt"
READINGS = ["frequency_hz", "time_error_s", "demand_mw", "capacity_mw", "wind_mw", "wind_percent",
            "dc_e_mw", "dc_l_mw", "dc_n_mw", "dc_r_mw", "dc_s_mw", "dc_net_mw"]
CHARTS = ["chart-frequency", "chart-time-error", "chart-demand", "chart-wind", "chart-dc"]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


class Browser:
    def __init__(self, profile):
        to_browser, self.write_end = os.pipe()
        self.read_end, from_browser = os.pipe()

        def pipes_at_3_and_4():
            a, b = os.dup(to_browser), os.dup(from_browser)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.process = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--no-first-run", "--user-data-dir=" + profile, "--remote-debugging-pipe",
             "about:blank"],
            pass_fds=(3, 4), preexec_fn=pipes_at_3_and_4,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser)
        os.close(from_browser)
        self.next_id = 0
        self.pending = b""
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.write_end, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.pending:
                chunk = os.read(self.read_end, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser closed its pipe")
                self.pending += chunk
            raw, self.pending = self.pending.split(b"\0", 1)
            answer = json.loads(raw)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(method + ": " + json.dumps(answer["error"]))
                return answer["result"]

    def page(self, method, params=None):
        return self.call(method, params, self.session)

    def evaluate(self, expression):
        result = self.page("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result["result"].get("value")

    def wait_for(self, expression, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.evaluate(expression):
                return True
            time.sleep(0.1)
        return False

    def screenshot(self, file, width, height):
        self.page("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})
        time.sleep(0.5)
        shot = self.page("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True})
        with open(file, "wb") as out:
            out.write(base64.b64decode(shot["data"]))

    def close(self):
        self.process.kill()
        self.process.wait()


def events_csv(work, day):
    out = subprocess.run([history, work, "--events-csv", "-", "--from", day, "--to", day],
                         check=True, capture_output=True).stdout.decode()
    return [line for line in out.split("\r\n")[1:] if line]


def record_lines(work):
    with open(os.path.join(work, RUNNING), "rb") as f:
        return [l for l in f.read().decode("latin-1").split("\r\n") if l.count(",") == 19]


def plain(text):
    """A record's number as the pages show it: "01574" as 1574, "-000.5" as -0.5."""
    m = re.fullmatch(r"([-+]?)(\d+)(\.\d*)?", text)
    if not m:
        return text
    return ("-" if m.group(1) == "-" else "") + (m.group(2).lstrip("0") or "0") + (m.group(3) or "")


def fetch_status(browser, address):
    """The status, type and text of a request from the page, as its own script would make it."""
    result = browser.page("Runtime.evaluate", {
        "expression": "(async () => { const r = await fetch('%s'); return [r.status, "
                      "r.headers.get('Content-Type'), await r.text()]; })()" % address,
        "awaitPromise": True, "returnByValue": True})
    return result["result"].get("value")


def check_day_view(browser, work, day, records_on_day):
    check(browser.wait_for("document.body.dataset.recordsTotal !== undefined && "
                           "document.querySelectorAll('canvas[data-points]').length === 5", 20),
          day + ": the page filled itself")
    rows = browser.evaluate("[...document.querySelectorAll('#events tr')].map(r => r.dataset.csv)")
    expected = events_csv(work, day)
    check(expected, day + ": the day has events to compare")
    check(rows == expected, day + ": event rows equal the events download: %s vs %s" % (rows, expected))
    for chart in CHARTS:
        points = browser.evaluate("document.getElementById('%s').dataset.points" % chart)
        lines = 2 if chart in ("chart-demand", "chart-wind") else 1
        check(points == ",".join([str(records_on_day)] * lines),
              "%s: %s drew %s points, not %d a line" % (day, chart, points, records_on_day))


def near(text, value):
    """A figure shown to 3 decimals is the JSON's number."""
    try:
        return value is not None and abs(float(text) - value) <= 0.0005 + 1e-9
    except ValueError:
        return False


def check_stats_view(browser, query):
    """Every figure the statistics page shows is /api/stats's for its span."""
    browser.page("Page.navigate", {"url": base_address + "/stats" + query})
    check(browser.wait_for("document.body.dataset.shown === 'stats'", 20),
          "the statistics page filled itself")
    answer = fetch_status(browser, "/api/stats" + query)
    check(answer[0] == 200 and answer[1] == "application/json", "/api/stats: %s" % answer[:2])
    stats = json.loads(answer[2])
    d, q = stats["distribution"], stats["quality"]
    check(d["count"] > 0, "the span has records to compare")
    summary = dict(browser.evaluate("[...document.querySelectorAll('#stats-summary tr')]"
                                    ".map(r => [r.dataset.key, r.cells[1].textContent])"))
    check(summary.get("records") == str(q["recorded_minutes"]), "records: %s" % summary)
    check(summary.get("span_minutes") == str(q["span_minutes"]), "span minutes: %s" % summary)
    for key in ("mean_mhz", "std_mhz"):
        check(near(summary.get(key), d[key]), "%s: %s vs %s" % (key, summary.get(key), d[key]))
    for key in ("lowest", "highest"):
        shown = summary.get(key + "_mhz", "")
        check(near(shown.split(" at ")[0], d[key]["mhz"]) and
              shown.endswith(d[key]["at"][:10] + " " + d[key]["at"][11:16]),
              "%s: %s vs %s" % (key, shown, d[key]))
    check(summary.get("outside_low", "").split(" ")[0] == str(d["outside_band"]["low"]) and
          summary.get("outside_high", "").split(" ")[0] == str(d["outside_band"]["high"]),
          "outside the band: %s" % summary)
    shown = browser.evaluate("[...document.querySelectorAll('#stats-percentiles td')]"
                             ".map(c => c.textContent)")
    check(len(shown) == len(d["percentiles"]) and
          all(near(t, p["mhz"]) for t, p in zip(shown, d["percentiles"])),
          "percentiles: %s vs %s" % (shown, d["percentiles"]))
    bars = browser.evaluate("Chart.getChart(document.getElementById('chart-histogram'))"
                            ".data.datasets[0].data.map(p => [p.x - 0.5, p.y])")
    check(bars == d["histogram"], "the histogram's bars are its bins")
    hour = browser.evaluate("Chart.getChart(document.getElementById('chart-hour'))"
                            ".data.datasets.map(s => s.data)")
    minutes = stats["hour"]["minutes"]
    check(hour == [[m[k] for m in minutes] for k in ("lowest_mhz", "highest_mhz", "mean_mhz")],
          "the profile around the hour is the minutes' lowest, highest and mean")
    steps = browser.evaluate("[...document.querySelectorAll('#stats-steps tr')]"
                             ".map(r => [...r.cells].map(c => c.textContent))")
    check(len(steps) == 4 and all(row[1] == str(s["count"]) and near(row[2], s["mean_mhz"])
                                  for row, s in zip(steps, stats["hour"]["steps"])),
          "the hour-boundary steps: %s" % steps)
    cells = sum(1 for row in stats["day"]["heatmap"] for v in row["mean_mhz"] if v is not None)
    check(browser.evaluate("document.getElementById('stats-heatmap').dataset.cells") == str(cells),
          "the heatmap drew a cell for each hour with records")
    for table, rows in (("stats-events", stats["sustained"]["events"]), ("stats-gaps", q["gaps"]),
                        ("stats-stuck", q["stuck"]), ("stats-spikes", q["spikes"]),
                        ("stats-month-rows", stats["months"])):
        count = browser.evaluate("document.querySelectorAll('#%s tr:not(.none)').length" % table)
        check(count == len(rows), "%s: %s rows for %d" % (table, count, len(rows)))
    months = browser.evaluate("[...document.querySelectorAll('#stats-month-rows tr')]"
                              ".map(r => [r.cells[0].textContent, r.cells[1].textContent])")
    check(months == [[m["month"], str(m["records"])] for m in stats["months"]],
          "the months: %s" % months)


base_address = None


def main():
    global base_address
    scratch = tempfile.mkdtemp(prefix="tazel-web-browser-")
    pages, work = os.path.join(scratch, "pages"), os.path.join(scratch, "work")
    os.makedirs(pages)
    os.makedirs(work)
    # From 2013-12-28 12:00, a page every 30 s: 1700 pages end after 02:00 the next day.
    subprocess.run([make_pages, pages, "1700"], check=True)
    names = "\n".join(sorted(n for n in os.listdir(pages) if n.startswith("page_")))
    subprocess.run([replay, "--workdir", work, "--quiet", "--no-sync", "--files-from", "-"],
                   input=names.encode(), cwd=pages, check=True, stdout=subprocess.DEVNULL)

    server = subprocess.Popen([history, work, "--serve", "127.0.0.1:0"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    browser = None
    try:
        port = int(server.stdout.readline())
        base = "http://127.0.0.1:%d" % port
        base_address = base
        browser = Browser(os.path.join(scratch, "profile"))

        records = record_lines(work)
        last = records[-1].split(",")
        today = "%s-%s-%s" % (last[0], last[2], last[3])
        on_today = sum(1 for r in records if r.split(",")[3] == last[3])

        browser.page("Page.navigate", {"url": base + "/"})
        check_day_view(browser, work, today, on_today)
        for key, text in zip(READINGS, last[8:]):
            shown = browser.evaluate("document.getElementById('reading-%s').textContent" % key)
            check(shown == plain(text), "%s shows %r, the last record %r" % (key, shown, text))
        # The summary's figures as the window shows them, without the records' leading zeros.
        summary = browser.evaluate(
            "[...document.querySelectorAll('#summary td')].map(c => c.textContent)")
        check(summary and not any(re.search(r"(^|/ )0\d", cell) for cell in summary),
              "the summary shows plain numbers: %s" % summary)
        # One palette: the styles carry the server's table, and the charts and the key use it.
        check(browser.evaluate("getComputedStyle(document.documentElement)"
                               ".getPropertyValue('--colour-low').trim()") == "#1f5fbf",
              "the styles carry the palette's low side")
        check(browser.evaluate("getComputedStyle(document.querySelector('#events tr.low td'))"
                               ".color") == "rgb(31, 95, 191)", "a low event's side is the palette's")
        swatches = browser.evaluate("[...document.querySelectorAll('#frequency-key .swatch')]"
                                    ".map(s => getComputedStyle(s).backgroundColor)")
        check(swatches == ["rgba(0, 170, 0, 0.157)", "rgba(31, 95, 191, 0.275)",
                           "rgba(200, 40, 40, 0.275)"],
              "the frequency chart's key shows its shadings: %s" % swatches)
        # A simulated day of 2013 is no longer today, though the log is the running one.
        check("(today)" not in browser.evaluate("document.querySelector('.this-day').textContent"),
              "a running log of 2013 is not today")
        icon = fetch_status(browser, "/favicon.ico")
        check(icon[0] == 200 and icon[1] == "image/svg+xml" and "<svg" in icon[2],
              "the favicon is the program's icon: %s" % icon[:2])
        if screenshot_dir:
            browser.screenshot(os.path.join(screenshot_dir, "web-live.png"), 1300, 1000)
            browser.screenshot(os.path.join(screenshot_dir, "web-live-narrow.png"), 420, 900)
            browser.page("Emulation.clearDeviceMetricsOverride")

        # A record appended shows by itself: the same document, never reloaded.
        browser.evaluate("window.still_the_same_page = true")
        minute = int(last[5]) + 1
        appended = last[:]
        appended[5] = "%02d" % minute
        appended[8] = "59.912"
        with open(os.path.join(work, RUNNING), "ab") as f:
            f.write((",".join(appended) + "\r\n").encode("latin-1"))
        check(browser.wait_for(
            "document.getElementById('reading-frequency_hz').textContent === '59.912'", 20),
            "the appended record shows without a reload")
        check(browser.evaluate("window.still_the_same_page === true"), "the page was not reloaded")
        check(browser.evaluate("document.getElementById('chart-frequency').dataset.points")
              == str(on_today + 1), "the frequency chart took the appended point")

        # The day before, across midnight from it.
        browser.page("Page.navigate", {"url": base + "/day/2013-12-28"})
        time.sleep(0.2)
        dated = [n for n in os.listdir(work) if n.startswith("TAZEL_MORVISH_LOG")]
        check(len(dated) == 1, "the replay wrote one dated log")
        with open(os.path.join(work, dated[0]), "rb") as f:
            on_yesterday = sum(1 for l in f.read().split(b"\r\n") if l.count(b",") == 19)
        check_day_view(browser, work, "2013-12-28", on_yesterday)
        if screenshot_dir:
            browser.screenshot(os.path.join(screenshot_dir, "web-day.png"), 1300, 1000)

        # A day without records says so, with the recorded days on either side, and hides the
        # empty sections; a page's unknown parameter is left unread.
        browser.page("Page.navigate", {"url": base + "/day/2013-12-20?utm_source=x"})
        check(browser.wait_for("document.body.dataset.noRecords === '2013-12-20' && "
                               "document.querySelectorAll('#no-records a').length > 0", 20),
              "a day without records says so")
        links = browser.evaluate("[...document.querySelectorAll('#no-records a')]"
                                 ".map(a => a.getAttribute('href'))")
        check(links == ["/day/2013-12-28", "/range"], "the nearest recorded day is linked: %s" % links)
        check(browser.evaluate("document.getElementById('charts').hidden"),
              "the empty charts are hidden")
        if screenshot_dir:
            browser.screenshot(os.path.join(screenshot_dir, "web-no-records.png"), 1300, 500)
        browser.page("Page.navigate", {"url": base + "/day/2014-01-05"})
        check(browser.wait_for("[...document.querySelectorAll('#no-records a')].map("
                               "a => a.getAttribute('href')).join() === "
                               "'/day/%s,/range'" % today, 20), "a day after the last links back")
        answers = [fetch_status(browser, address)[:1] + [fetch_status(browser, address)[2].strip()]
                   for address in ("/day/2014-02-30", "/?x=1", "/api/live?x=1")]
        check(answers[0] == [400, "no such day: 2014-02-30"], "2014-02-30: %s" % answers[0])
        check(answers[1][0] == 200, "a page with an unknown parameter: %s" % answers[1][:1])
        check(answers[2][0] == 400, "the API stays strict: %s" % answers[2])

        browser.page("Page.navigate", {"url": base + "/range"})
        browser.wait_for("document.querySelectorAll('#range-rows tr').length > 0", 10)
        labels = browser.evaluate("Chart.getChart(document.getElementById('chart-range')).data.labels")
        check(labels == ["2013-12-28", today], "the range's axis says the year: %s" % labels)
        if screenshot_dir:
            browser.screenshot(os.path.join(screenshot_dir, "web-range.png"), 1300, 700)
        check(browser.evaluate("document.querySelector('nav a[href=\"/stats\"]') !== null"),
              "the pages link the statistics")
        check_stats_view(browser, "?from=2013-12-28&to=" + today)
        if screenshot_dir:
            browser.screenshot(os.path.join(screenshot_dir, "web-stats.png"), 1300, 1000)
    finally:
        if browser:
            browser.close()
        server.kill()
        server.wait()
        subprocess.run(["rm", "-rf", scratch])
    if failures:
        sys.exit(1)
    print("browser checks passed")


main()
