#!/usr/bin/env python3
"""Tazel_Morvish_History's exports, run as a user runs them and read back with Python's own CSV
reader: the columns, the times with their offsets, the values as the records wrote them, the
span of days, the picture's size, and the exit status and message of every refusal.

    exports_test.py PATH_TO_Tazel_Morvish_History
"""
import csv
import io
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree

PROGRAM = None

EVENTS_HEADER = ["side", "start", "end", "minutes", "extreme_hz", "extreme_at"]
RECORDS_HEADER = ["time", "zone", "frequency_hz", "time_error_s", "demand_mw", "capacity_mw",
                  "wind_mw", "wind_percent", "dc_e_mw", "dc_l_mw", "dc_n_mw", "dc_r_mw",
                  "dc_s_mw", "dc_net_mw"]

# An event across midnight, a high one, a zone the reader cannot place and one that needs
# quoting (a quote; a lone LF stays inside a line).
DATED = ("RESTART\r\n"
         "2013,004,01,04,23,58,30,CST,60.000,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18\r\n"
         "2013,004,01,04,23,59,30,CST,59.940,-0.500,123456,61234,00812,100.0,-250,0,35,0,-5,-220\r\n")
RUNNING = ("Begin 2013,5\r\n"
           "2013,005,01,05,00,00,31,CST,59.930,0.000,45123,61234,09876,21.9,0,0,0,0,0,0\r\n"
           "2013,005,01,05,00,01,32,CST,60.060,0.000,45123,61234,09876,21.9,0,0,0,0,0,0\r\n"
           "2013,006,01,06,00,02,33,XYZ,60.000,0.000,45123,61234,09876,21.9,0,0,0,0,0,0\r\n"
           "2013,006,01,06,00,03,33,X\"Y\nZ,60.000,0.000,45123,61234,09876,21.9,0,0,0,0,0,0\r\n")


def run(*args):
    return subprocess.run([PROGRAM, *args], capture_output=True, timeout=120)


def rows(data):
    # newline="" as the csv module asks: quoted line ends stay inside their fields.
    return list(csv.reader(io.StringIO(data.decode("latin-1"), newline="")))


class Exports(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = self.scratch.name
        for name, text in (("TAZEL_MORVISH_LOG_2013_004_Jan_04_09876_5994.txt", DATED),
                           ("Tazel_System_Conditions_Output.txt", RUNNING)):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(text.encode("latin-1"))

    def tearDown(self):
        self.scratch.cleanup()

    def test_records_read_back_as_written(self):
        done = run(self.dir, "--records-csv", "-")
        self.assertEqual(done.returncode, 0, done.stderr)
        table = rows(done.stdout)
        self.assertEqual(table[0], RECORDS_HEADER)
        self.assertEqual(len(table), 7)
        self.assertEqual(table[2], ["2013-01-04T23:59:30-06:00", "CST", "59.940", "-0.500",
                                    "123456", "61234", "00812", "100.0", "-250", "0", "35", "0",
                                    "-5", "-220"])
        self.assertEqual(table[5][:2], ["2013-01-06T00:02:33", "XYZ"])
        self.assertEqual(table[6][1], 'X"Y\nZ')
        self.assertTrue(done.stdout.endswith(b"\r\n"))

    def test_events_and_the_span_of_days(self):
        cases = [((), 2), (("--from", "2013-01-04", "--to", "2013-01-04"), 1),
                 (("--from", "2013-01-05"), 2), (("--from", "2013-01-06"), 0)]
        for span, count in cases:
            out = os.path.join(self.dir, "events.csv")
            done = run(self.dir, "--events-csv", out, *span)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(out, newline="", encoding="latin-1") as f:
                table = list(csv.reader(f))
            self.assertEqual(table[0], EVENTS_HEADER)
            self.assertEqual(len(table) - 1, count, span)
            if count == 2:
                self.assertEqual(table[1], ["low", "2013-01-04T23:59:30-06:00",
                                            "2013-01-05T00:00:31-06:00", "2", "59.930",
                                            "2013-01-05T00:00:31-06:00"])
                self.assertEqual(table[2][0], "high")

    def test_png_is_drawn_without_a_display(self):
        out = os.path.join(self.dir, "day.png")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                                "QT_QPA_PLATFORM")}
        done = subprocess.run([PROGRAM, self.dir, "--png", out, "--day", "2013-01-04"],
                              capture_output=True, timeout=120, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(out, "rb") as f:
            head = f.read(26)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", head[16:24]), (1200, 1000))
        # Eight bits of red, green and blue, no alpha, packed: a chart of a few lines on white
        # was 3.6 MB when stored almost raw.
        self.assertEqual(head[24:26], b"\x08\x02")
        self.assertLess(os.path.getsize(out), 400 * 1024)

    def test_the_window_without_a_display_says_so(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                                "QT_QPA_PLATFORM")}
        done = subprocess.run([PROGRAM, self.dir], capture_output=True, timeout=60, env=env)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("no display to open the window on", done.stderr.decode())
        self.assertEqual(len(done.stderr.decode().splitlines()), 1, done.stderr)

    def test_pictures_in_the_format_their_name_asks_for(self):
        for name, magic in (("day.jpg", b"\xff\xd8\xff"), ("day.JPEG", b"\xff\xd8\xff"),
                            ("day.svg", b"<?xml"), ("day.pdf", b"%PDF-")):
            out = os.path.join(self.dir, name)
            done = run(self.dir, "--png", out, "--day", "2013-01-04")
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(out, "rb") as f:
                data = f.read()
            self.assertTrue(data.startswith(magic), name)
            if name.endswith(".svg"):
                root = xml.etree.ElementTree.fromstring(data)
                self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
                self.assertIsNotNone(root.find(".//{http://www.w3.org/2000/svg}path"))
                # The picture says its day and where its records came from.
                texts = " ".join("".join(t.itertext())
                                 for t in root.iter("{http://www.w3.org/2000/svg}text"))
                self.assertIn("Grid conditions 2013-01-04", texts)
                self.assertIn(os.path.basename(os.path.realpath(self.dir)), texts)

    def test_day_with_a_csv_export_is_that_day_and_an_empty_one_says_so(self):
        done = run(self.dir, "--records-csv", "-", "--day", "2013-01-04")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual([row[0][:10] for row in rows(done.stdout)[1:]], ["2013-01-04"] * 2)
        done = run(self.dir, "--events-csv", "-", "--day", "2013-01-06")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(rows(done.stdout), [EVENTS_HEADER])
        self.assertIn("no excursion event matched", done.stderr.decode())

    def test_data_dir_is_the_users_own(self):
        # What the menu entry opens: the directory the monitor's entry and service record in.
        data = os.path.join(self.dir, "data")
        os.makedirs(os.path.join(data, "tazel-morvish"))
        with open(os.path.join(data, "tazel-morvish", "Tazel_System_Conditions_Output.txt"),
                  "wb") as f:
            f.write(RUNNING.encode("latin-1"))
        done = subprocess.run([PROGRAM, "--data-dir", "--records-csv", "-"], capture_output=True,
                              timeout=120, env={**os.environ, "XDG_DATA_HOME": data})
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(len(rows(done.stdout)), 1 + 4)

    def test_refusals_say_why_and_exit_with_their_status(self):
        cases = [
            (("--bogus",), 2, "unknown option"),
            (("--data-dir",), 2, "give one"),
            (("--png", "x.png"), 2, "--png needs --day"),
            (("--day", "2013-02-30"), 2, "YYYY-MM-DD"),
            (("--from", "2013-01-06", "--to", "2013-01-04", "--events-csv", "-"), 2, "after"),
            (("--events-csv", "-", "--records-csv", "-"), 2, "standard output"),
            (("--png", "x.png", "--day", "2013-01-09"), 4, "no records of 2013-01-09"),
            (("--png", "x.gif", "--day", "2013-01-04"), 2, "name it .png, .jpg, .jpeg, .svg or .pdf"),
            # Each failure names the path and the system's reason.
            (("--records-csv", "/nonexistent/dir/x.csv"), 1,
             "cannot write '/nonexistent/dir/x.csv': No such file or directory"),
            (("--records-csv", self.dir), 1, f"cannot write '{self.dir}': Is a directory"),
            (("--events-csv", "/proc/x.csv"), 1, "cannot write '/proc/x.csv': "),
            (("--png", os.path.join(self.dir, "no", "x.svg"), "--day", "2013-01-04"), 1,
             "No such file or directory"),
        ]
        for args, status, message in cases:
            done = run(self.dir, *args)
            self.assertEqual(done.returncode, status, args)
            self.assertIn(message, done.stderr.decode(), args)
            # One line and a hint, not the whole usage over the fault.
            self.assertLessEqual(len(done.stderr.decode().splitlines()), 2, args)
        done = run(os.path.join(self.dir, "missing"), "--events-csv", "-")
        self.assertEqual(done.returncode, 3)
        self.assertIn("is not a directory", done.stderr.decode())
        self.assertEqual(run("--help").returncode, 0)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
