"""A year of dated logs with known patterns planted in it, and the minutes it holds.

2013 on the page's Central clock, CST and CDT as the page writes them (daylight time from
March 10 02:00 to November 3 02:00), one record a minute. The frequency's deviation from 60 Hz,
in whole millihertz unless said:
  - a daily profile, 8 mHz at most;
  - minutes :30 to :59 of every hour 18 mHz above, minutes :00 to :29 19 below: a step of
    -37 mHz at every hour boundary and +37 at every half hour;
  - noise of -5 to +5 mHz;
  - the faults listed in PLANTED, and nothing else beyond those limits: the rest never leaves
    the band, never stays at one value for ten minutes and never jumps 50 mHz away from both
    neighbours;
  - on the first of each month at 12:34 a text of four decimals (half a millihertz more);
  - a restart writes one minute again, with another reading: the first copy counts.

    write_year(directory) -> Minutes
"""
import os
from dataclasses import dataclass

import numpy as np

EPOCH_DAY_2013 = 15706  # 2013-01-01, in days since 1970-01-01
FIRST_KEY = EPOCH_DAY_2013 * 1440 + 360  # 00:00 CST, in minutes since 1970 UTC
MINUTES = 525600
DST_FROM = FIRST_KEY + (31 + 28 + 9) * 1440 + 120  # 2013-03-10 02:00 CST
DST_TO = FIRST_KEY + 306 * 1440 + 60  # 2013-11-03 02:00 CDT, 01:00 CST
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]

# Local "YYYY-MM-DD HH:MM" of planted faults, as the statistics must list them.
PLANTED = {
    "stuck": [("2013-02-05 10:00", "2013-02-05 10:29", 30, 4)],
    "gaps": [("2013-03-20 12:00", "2013-03-20 12:44", 45),
             ("2013-06-01 00:00", "2013-06-01 02:59", 180),
             ("2013-08-10 00:00", "2013-08-10 23:59", 1440)],
    "spikes": [("2013-04-02 08:20", 90, "high"), ("2013-09-09 16:40", -90, "low")],
    # (first minute, deviations): a 4-minute low event, a 5-minute low, a 6-minute high.
    "excursions": [("2013-05-05 14:10", [-60, -62, -65, -61]),
                   ("2013-05-06 14:10", [-60, -62, -65, -61, -60]),
                   ("2013-10-10 03:00", [55, 57, 60, 58, 56, 50])],
    "duplicate": "2013-07-15 09:30",
}


@dataclass
class Minutes:
    """One entry a recorded minute, in time order."""
    key: np.ndarray  # minutes since 1970 UTC
    local: np.ndarray  # minutes since 1970 on the page's clock
    daylight: np.ndarray  # CDT rather than CST
    second: np.ndarray  # of the record's clock
    nanohertz: np.ndarray  # deviation from 60 Hz
    text: list  # the frequency as written

    def zone(self, i):
        return "CDT" if self.daylight[i] else "CST"

    def iso(self, i, minutes=0, second=None):
        """The record's time as the program writes it, or that of a minute beside it."""
        t = np.datetime64(int(self.local[i]) + minutes, "m")
        s = self.second[i] if second is None else second
        return f"{t}:{s:02d}" + ("-05:00" if self.daylight[i] else "-06:00")


def frequency_text(nanohertz):
    whole, fraction = divmod(60_000_000_000 + nanohertz, 1_000_000_000)
    digits = f"{fraction:09d}".rstrip("0")
    return f"{whole:02d}.{digits.ljust(3, '0')}"


def local_minute(text):
    return int(np.datetime64(text.replace(" ", "T"), "m").astype(np.int64))


def write_year(directory, seed=26):
    rng = np.random.default_rng(seed)
    key = FIRST_KEY + np.arange(MINUTES, dtype=np.int64)
    daylight = (key >= DST_FROM) & (key < DST_TO)
    local = key - np.where(daylight, 300, 360)
    clock = local % 1440
    minute = clock % 60
    noise = rng.integers(-5, 6, MINUTES)
    second = rng.integers(0, 60, MINUTES)
    mhz = (np.round(8 * np.sin(2 * np.pi * clock / 1440)).astype(np.int64)
           + np.where(minute >= 30, 18, -19) + noise)

    def at(text):  # the first minute showing that local time
        return int(np.nonzero(local == local_minute(text))[0][0])

    for first, last, count, value in PLANTED["stuck"]:
        mhz[at(first):at(first) + count] = value
    for when, value, _ in PLANTED["spikes"]:
        mhz[at(when)] = value
    for first, values in PLANTED["excursions"]:
        mhz[at(first):at(first) + len(values)] = values
    nanohertz = mhz * 1_000_000
    stamp = np.datetime_as_string(local.astype("datetime64[m]"))  # "YYYY-MM-DDTHH:MM"
    nanohertz[np.char.endswith(stamp, "-01T12:34")] += 500_000
    keep = np.ones(MINUTES, bool)
    for first, last, _ in PLANTED["gaps"]:
        keep[at(first):at(last) + 1] = False
    duplicate = at(PLANTED["duplicate"])

    texts = {}  # a few hundred values over the year: each written once
    text = [texts.get(v) or texts.setdefault(v, frequency_text(v)) for v in nanohertz.tolist()]
    day_of_year = (local // 1440 - EPOCH_DAY_2013 + 1).tolist()
    zones = np.where(daylight, "CDT", "CST").tolist()
    stamps, seconds = stamp.tolist(), second.tolist()
    files = {}
    for i in np.nonzero(keep)[0].tolist():
        s = stamps[i]
        line = (f"{s[:4]},{day_of_year[i]:03d},{s[5:7]},{s[8:10]},{s[11:13]},{s[14:16]},"
                f"{seconds[i]:02d},{zones[i]},{text[i]},"
                "0.000,45000,60000,09000,20.0,0,0,0,0,0,0\r\n")
        lines = files.get(day_of_year[i])
        if lines is None:
            lines = files[day_of_year[i]] = [s[:10]]
        lines.append(line)
        if i == duplicate:
            # The monitor restarted within the minute and wrote it again, reading otherwise.
            lines.append("RESTART\r\n")
            lines.append(line.replace(text[i], "60.099"))
    for number, lines in files.items():
        day = lines[0]
        name = (f"TAZEL_MORVISH_LOG_{day[:4]}_{number:03d}_{MONTHS[int(day[5:7]) - 1]}_"
                f"{day[8:10]}_09000_5995.txt")
        with open(os.path.join(directory, name), "w", newline="") as f:
            f.write(f"Begin {day[:4]},{number}\r\n")
            f.writelines(lines[1:])
    return Minutes(key[keep], local[keep], daylight[keep], second[keep], nanohertz[keep],
                   [t for t, k in zip(text, keep) if k])


if __name__ == "__main__":
    import sys
    write_year(sys.argv[1])
