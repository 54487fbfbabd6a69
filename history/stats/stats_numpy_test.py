#!/usr/bin/env python3
"""Tazel_Morvish_History's statistics, run as a user runs them over a generated year and
checked two ways: every figure against an independent computation with numpy over the minutes
the generator wrote (counts, bins, percentiles and extremes exactly; means and standard
deviations to 1e-9 relative), and every fault the generator planted found, with nothing else.

    stats_numpy_test.py PATH_TO_Tazel_Morvish_History PATH_TO_pdftotext
"""
import csv
import io
import json
import math
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import planted_year  # noqa: E402

PROGRAM = None
PDFTOTEXT = None
YEAR = None  # the generated year: its directory, minutes, arrays and the program's answers


def run(*args):
    return subprocess.run([PROGRAM, *args], capture_output=True, timeout=120)


def close(a, b):
    return a is not None and math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-12)


def mhz(nanohertz):
    value = int(nanohertz)
    return value // 1_000_000 if value % 1_000_000 == 0 else value / 1e6


class Year:
    def __init__(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = self.scratch.name
        m = planted_year.write_year(self.dir)
        self.m = m
        self.key, self.nh = m.key, m.nanohertz
        self.f32 = np.array([float(t) for t in m.text]).astype(np.float32)
        self.minute = m.local % 60
        self.hour = m.local % 1440 // 60
        self.day = m.local // 1440  # days since 1970 on the page's clock
        self.weekend = np.isin((self.day + 4) % 7, (0, 6))  # 1970-01-01 was a Thursday
        self.day_text = np.datetime_as_string(self.day.astype("datetime64[D]"))
        self.iso = m.iso
        outside = ~((self.f32 > np.float32(59.95)) & (self.f32 < np.float32(60.05)))
        self.low = outside & (self.f32 < np.float32(60))
        self.high = outside & ~self.low
        self.csv = {}
        files = {name: os.path.join(self.dir, name + ".csv")
                 for name in ("profile", "histogram", "gaps")}
        # One run writes every export: the year is read once.
        self.report = os.path.join(self.dir, "report.pdf")
        done = run(self.dir, "--stats-json", "-", "--profile-csv", files["profile"],
                   "--histogram-csv", files["histogram"], "--gaps-csv", files["gaps"],
                   "--report", self.report)
        assert done.returncode == 0, done.stderr
        self.json = json.loads(done.stdout)
        for name, path in files.items():
            with open(path, "rb") as f:
                self.csv[name] = f.read()
        self.events = self.find_events()
        self.steps = {m0: self.find_steps(m0) for m0 in (0, 15, 30, 45)}

    def find_events(self):
        """Runs of consecutive minutes outside the band on one side: (side, first, last,
        extreme index)."""
        events = []
        for i in np.nonzero(self.low | self.high)[0]:
            side = "low" if self.low[i] else "high"
            if (events and events[-1][0] == side and events[-1][2] == i - 1
                    and self.key[i] == self.key[i - 1] + 1):
                e = events[-1]
                better = self.nh[i] < self.nh[e[3]] if side == "low" else self.nh[i] > self.nh[e[3]]
                events[-1] = (side, e[1], i, i if better else e[3])
            else:
                events.append((side, i, i, i))
        return events

    def find_steps(self, m0):
        """(index of the boundary minute, three times the step) where all six minutes exist."""
        i = np.nonzero(self.minute == (m0 + 2) % 60)[0]
        i = i[i >= 5]
        i = i[self.key[i] - self.key[i - 5] == 5]
        d = (self.nh[i] + self.nh[i - 1] + self.nh[i - 2]
             - self.nh[i - 3] - self.nh[i - 4] - self.nh[i - 5])
        return i - 2, d


def setUpModule():
    global YEAR
    YEAR = Year()


def tearDownModule():
    YEAR.scratch.cleanup()


class Against_Numpy(unittest.TestCase):
    def test_distribution(self):
        y, d = YEAR, YEAR.json["distribution"]
        n = len(y.nh)
        self.assertEqual(d["count"], n)
        self.assertEqual(YEAR.json["span"]["records"], n)
        self.assertTrue(close(d["mean_mhz"], int(y.nh.sum()) / n / 1e6))
        self.assertTrue(close(d["std_mhz"], float(np.std(y.nh.astype(np.float64))) / 1e6))
        low, high = int(np.argmin(y.nh)), int(np.argmax(y.nh))
        self.assertEqual(d["lowest"], {"mhz": mhz(y.nh[low]), "at": y.iso(low)})
        self.assertEqual(d["highest"], {"mhz": mhz(y.nh[high]), "at": y.iso(high)})
        ordered = np.sort(y.nh)
        expected = []
        for thousandths in (100, 1000, 5000, 25000, 50000, 75000, 95000, 99000, 99900):
            rank = max(1, (thousandths * n + 99999) // 100000)
            expected.append({"percent": thousandths / 1000, "mhz": mhz(ordered[rank - 1])})
        self.assertEqual(d["percentiles"], expected)
        bins, counts = np.unique(np.floor_divide(y.nh, 1_000_000), return_counts=True)
        self.assertEqual(d["histogram"], [[int(b), int(c)] for b, c in zip(bins, counts)])
        self.assertEqual(d["outside_band"]["low"], int(y.low.sum()))
        self.assertEqual(d["outside_band"]["high"], int(y.high.sum()))
        self.assertEqual([b["count"] for b in d["beyond"]],
                         [int((np.abs(y.nh) > m * 1_000_000).sum()) for m in (20, 50, 100)])

    def test_around_the_hour(self):
        y, hour = YEAR, YEAR.json["hour"]
        for m in range(60):
            values = y.nh[y.minute == m]
            row = hour["minutes"][m]
            self.assertEqual(row["count"], len(values))
            self.assertTrue(close(row["mean_mhz"], int(values.sum()) / len(values) / 1e6))
            self.assertEqual(row["lowest_mhz"], mhz(values.min()))
            self.assertEqual(row["highest_mhz"], mhz(values.max()))
        for steps in hour["steps"]:
            at, d = y.steps[steps["minute"]]
            self.assertEqual(steps["count"], len(d))
            self.assertTrue(close(steps["mean_mhz"], int(d.sum()) / len(d) / 3e6))
            self.assertTrue(close(steps["std_mhz"], float(np.std(d.astype(np.float64))) / 3e6))
            order = sorted(range(len(d)), key=lambda k: (-abs(int(d[k])), k))[:10]
            self.assertEqual([s["at"] for s in steps["largest"]], [y.iso(at[k]) for k in order])
            for s, k in zip(steps["largest"], order):
                self.assertTrue(close(s["step_mhz"], int(d[k]) / 3e6))

    def test_around_the_day(self):
        y, day = YEAR, YEAR.json["day"]
        clock = y.hour * 60 + y.minute
        for name, mask in (("all", np.ones(len(y.nh), bool)), ("weekdays", ~y.weekend),
                           ("weekends", y.weekend)):
            counts = np.bincount(clock[mask], minlength=1440)
            sums = np.bincount(clock[mask], weights=y.nh[mask].astype(np.float64), minlength=1440)
            self.assertEqual(day[name]["count"], counts.tolist())
            for c in range(1440):
                self.assertTrue(close(day[name]["mean_mhz"][c], sums[c] / counts[c] / 1e6))
        dates, index = np.unique(y.day_text, return_inverse=True)
        self.assertEqual([h["day"] for h in day["heatmap"]], dates.tolist())
        cell = index * 24 + y.hour
        counts = np.bincount(cell, minlength=len(dates) * 24)
        sums = np.bincount(cell, weights=y.nh.astype(np.float64), minlength=len(dates) * 24)
        for i, h in enumerate(day["heatmap"]):
            for hour in range(24):
                c = counts[i * 24 + hour]
                if c == 0:
                    self.assertIsNone(h["mean_mhz"][hour])
                else:
                    self.assertTrue(close(h["mean_mhz"][hour], sums[i * 24 + hour] / c / 1e6))

    def test_sustained_excursions(self):
        y, s = YEAR, YEAR.json["sustained"]
        expected = [{"side": side, "start": y.iso(a), "end": y.iso(b), "minutes": int(b - a + 1),
                     "extreme_hz": y.m.text[x], "extreme_at": y.iso(x)}
                    for side, a, b, x in y.events if b - a + 1 >= 5]
        self.assertEqual(s["events"], expected)
        months = {}
        for e in expected:
            row = months.setdefault(e["start"][:7], {"low": 0, "high": 0})
            row[e["side"]] += 1
        self.assertEqual({m["month"]: {"low": m["low"], "high": m["high"]}
                          for m in s["by_month"] if m["low"] or m["high"]}, months)

    def test_data_quality(self):
        y, q = YEAR, YEAR.json["quality"]
        self.assertEqual(q["recorded_minutes"], len(y.nh))
        self.assertEqual(q["span_minutes"], 525600)
        gaps = []
        missing = np.diff(y.key) - 1
        for i in np.nonzero(missing >= 10)[0]:
            gaps.append({"start": y.iso(i, 1, 0), "end": y.iso(i + 1, -1, 0),
                         "minutes": int(missing[i])})
        self.assertEqual(q["gaps"], gaps)  # the year's first and last minutes are recorded
        stuck = []
        i = 0
        while i < len(y.nh):
            j = i
            while j + 1 < len(y.nh) and y.nh[j + 1] == y.nh[i] and y.key[j + 1] == y.key[j] + 1:
                j += 1
            if j - i + 1 >= 10:
                stuck.append({"start": y.iso(i), "end": y.iso(j), "records": j - i + 1,
                              "mhz": mhz(y.nh[i])})
            i = j + 1
        self.assertEqual(q["stuck"], stuck)
        spikes = []
        k, v = y.key, y.nh
        before, after = v[1:-1] - v[:-2], v[1:-1] - v[2:]
        near = (k[1:-1] - k[:-2] == 1) & (k[2:] - k[1:-1] == 1)
        up = near & (before >= 50_000_000) & (after >= 50_000_000)
        down = near & (before <= -50_000_000) & (after <= -50_000_000)
        for i in np.nonzero(up | down)[0] + 1:
            spikes.append({"at": y.iso(i), "mhz": mhz(v[i]), "previous_mhz": mhz(v[i - 1]),
                           "next_mhz": mhz(v[i + 1]), "side": "high" if v[i] > v[i - 1] else "low"})
        self.assertEqual(q["spikes"], spikes)

    def test_tables_by_day_and_month(self):
        y = YEAR
        for table, label in (("days", y.day_text), ("months", y.day_text.astype("U7"))):
            names = np.unique(label).tolist()
            rows = YEAR.json[table]
            self.assertEqual([r["day" if table == "days" else "month"] for r in rows], names)
            step_at, step = y.steps[0]
            for row, name in zip(rows, names):
                mask = label == name
                values = y.nh[mask]
                self.assertEqual(row["records"], len(values))
                self.assertTrue(close(row["mean_mhz"], int(values.sum()) / len(values) / 1e6))
                self.assertTrue(close(row["std_mhz"],
                                      float(np.std(values.astype(np.float64))) / 1e6))
                self.assertEqual(row["outside_low"], int(y.low[mask].sum()))
                self.assertEqual(row["outside_high"], int(y.high[mask].sum()))
                for side in ("low", "high"):
                    mine = [e for e in y.events if e[0] == side and label[e[1]] == name]
                    self.assertEqual(row["events_" + side], len(mine))
                    self.assertEqual(row["sustained_" + side],
                                     sum(1 for e in mine if e[2] - e[1] + 1 >= 5))
                inside = [k for k in range(len(step)) if label[step_at[k]] == name]
                if not inside:
                    self.assertIsNone(row["largest_step"])
                    continue
                k = min(inside, key=lambda k: (-abs(int(step[k])), k))
                self.assertEqual(row["largest_step"]["at"], y.iso(step_at[k]))
                self.assertTrue(close(row["largest_step"]["step_mhz"], int(step[k]) / 3e6))

    def test_csv_tables(self):
        y = YEAR

        def table(name):
            data = y.csv[name].decode()
            self.assertTrue(data.endswith("\r\n"))
            self.assertEqual(data.count("\n"), data.count("\r\n"))
            return list(csv.reader(io.StringIO(data, newline="")))

        histogram = table("histogram")
        self.assertEqual(histogram[0], ["bin_mhz", "count"])
        self.assertEqual([[int(a), int(b)] for a, b in histogram[1:]],
                         y.json["distribution"]["histogram"])
        gaps = table("gaps")
        self.assertEqual(gaps[0], ["start", "end", "minutes"])
        self.assertEqual([{"start": a, "end": b, "minutes": int(c)} for a, b, c in gaps[1:]],
                         y.json["quality"]["gaps"])
        profile = table("profile")
        self.assertEqual(profile[0], ["profile", "minute", "count", "mean_mhz", "lowest_mhz",
                                      "highest_mhz"])
        self.assertEqual(len(profile), 1 + 60 + 3 * 1440)
        for row in profile[1:61]:
            j = y.json["hour"]["minutes"][int(row[1])]
            self.assertEqual(int(row[2]), j["count"])
            self.assertTrue(close(float(row[3]), j["mean_mhz"]))
            self.assertEqual(float(row[4]), j["lowest_mhz"])
        for row in profile[61:]:
            name = {"day": "all"}.get(row[0], row[0])
            self.assertEqual(int(row[2]), y.json["day"][name]["count"][int(row[1])])


class Planted_Patterns(unittest.TestCase):
    """What the generator planted is found, and nothing else is."""

    def local(self, text, zone_of_year=None):
        return text[:16].replace("T", " ")

    def test_the_step_at_the_hour(self):
        steps = {s["minute"]: s for s in YEAR.json["hour"]["steps"]}
        self.assertLessEqual(abs(steps[0]["mean_mhz"] + 37), 1)
        self.assertLessEqual(abs(steps[30]["mean_mhz"] - 37), 1)
        self.assertLessEqual(abs(steps[15]["mean_mhz"]), 1)
        self.assertLessEqual(abs(steps[45]["mean_mhz"]), 1)
        # Every hour has its six minutes but the ones beside the gaps and the restart's hour.
        self.assertGreater(steps[0]["count"], 8700)

    def test_faults_listed_and_nothing_else(self):
        q = YEAR.json["quality"]
        self.assertEqual([(self.local(g["start"]), self.local(g["end"]), g["minutes"])
                          for g in q["gaps"]], planted_year.PLANTED["gaps"])
        self.assertEqual([(self.local(s["start"]), self.local(s["end"]), s["records"], s["mhz"])
                          for s in q["stuck"]], planted_year.PLANTED["stuck"])
        self.assertEqual([(self.local(s["at"]), s["mhz"], s["side"]) for s in q["spikes"]],
                         planted_year.PLANTED["spikes"])

    def test_five_minutes_are_sustained_and_four_are_not(self):
        events = YEAR.json["sustained"]["events"]
        self.assertEqual([(self.local(e["start"]), e["minutes"], e["side"]) for e in events],
                         [("2013-05-06 14:10", 5, "low"), ("2013-10-10 03:00", 6, "high")])
        may = next(m for m in YEAR.json["months"] if m["month"] == "2013-05")
        # The 4-minute event is an event, only not a sustained one.
        self.assertEqual((may["events_low"], may["sustained_low"]), (2, 1))

    def test_the_restart_minute_counts_once(self):
        day = next(d for d in YEAR.json["days"] if d["day"] == "2013-07-15")
        self.assertEqual(day["records"], 1440)
        self.assertNotEqual(YEAR.json["distribution"]["highest"]["mhz"], 99)

    def test_days_of_23_and_25_hours(self):
        days = {d["day"]: d for d in YEAR.json["days"]}
        self.assertEqual(days["2013-03-10"]["records"], 1380)
        self.assertEqual(days["2013-11-03"]["records"], 1500)
        self.assertEqual(YEAR.json["quality"]["span_minutes"], 525600)


class Edges(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = self.scratch.name
        with open(os.path.join(self.dir, "Tazel_System_Conditions_Output.txt"), "wb") as f:
            f.write(b"Begin 2013,4\r\n2013,004,01,04,14,05,30,CST,59.988,0.000,45000,60000,"
                    b"09000,20.0,0,0,0,0,0,0\r\n")

    def tearDown(self):
        self.scratch.cleanup()

    def test_a_span_without_records(self):
        done = run(self.dir, "--stats-json", "-", "--day", "2013-01-05")
        self.assertEqual(done.returncode, 0, done.stderr)
        j = json.loads(done.stdout)
        self.assertEqual((j["span"]["from"], j["span"]["to"]), ("2013-01-05", "2013-01-05"))
        self.assertEqual(j["span"]["records"], 0)
        self.assertIsNone(j["distribution"]["mean_mhz"])
        self.assertEqual(j["quality"]["gaps"], [{"start": "2013-01-05T00:00:00",
                                                 "end": "2013-01-05T23:59:00",
                                                 "minutes": 1440}])

    def test_a_single_record(self):
        done = run(self.dir, "--stats-json", "-")
        self.assertEqual(done.returncode, 0, done.stderr)
        j = json.loads(done.stdout)
        self.assertEqual(j["distribution"]["count"], 1)
        self.assertEqual(j["distribution"]["std_mhz"], 0)
        self.assertEqual({p["mhz"] for p in j["distribution"]["percentiles"]}, {-12})
        self.assertEqual(j["hour"]["steps"][0]["count"], 0)

    def pdf_text(self, path, size):
        with open(path, "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")
        info = subprocess.run([PDFTOTEXT.replace("pdftotext", "pdfinfo"), path],
                              capture_output=True, check=True).stdout.decode()
        self.assertIn(size, info)
        return subprocess.run([PDFTOTEXT, "-layout", path, "-"], capture_output=True,
                              check=True).stdout.decode()

    def test_the_report(self):
        """The year's report lists the span and the planted faults; a report on Letter."""
        text = self.pdf_text(YEAR.report, "595 x 842")  # A4
        self.assertIn("Span: 2013-01-01 to 2013-12-31", text)
        self.assertIn("523935 of 525600", text)
        for first, last, minutes in planted_year.PLANTED["gaps"]:
            self.assertIn(first + " C", text)
        self.assertIn("2013-05-06 14:10 CDT", text)  # the sustained low event
        self.assertNotIn("2013-05-05 14:10", text)  # not the 4-minute one
        self.assertIn("stuck at 4 mHz", text)
        path = os.path.join(self.dir, "letter.pdf")
        done = run(self.dir, "--report", path, "--paper", "letter")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("2013-01-04 14:05 CST", self.pdf_text(path, "612 x 792"))

    def test_refusals(self):
        for args, why in ((("--stats-json", "-", "--gaps-csv", "-"), b"only one export"),
                          (("--stats-json", "-", "--gap-minutes", "0"), b"--gap-minutes"),
                          (("--report", "r.pdf", "--paper", "a3"), b"--paper"),
                          (("--sustained-minutes", "x", "--stats-json", "-"), b"minutes")):
            done = run(YEAR.dir, *args)
            self.assertEqual(done.returncode, 2, args)
            self.assertIn(why, done.stderr)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    PDFTOTEXT = sys.argv.pop(1)
    unittest.main()
