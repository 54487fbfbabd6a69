#!/usr/bin/python3
"""The peer the history's events export is measured against: the same excursion events found
with pandas (Debian's python3-pandas) over the same logs. It reads every dated log and the
running log of DIR, keeps the record lines, each minute once (the first copy read), in time
order, and joins the minutes outside the band into runs: consecutive minutes on one side. It
prints one line: the events found.

    pandas_peer.py DIR
"""
import glob
import os
import sys

import numpy as np
import pandas as pd

BAND_LOW, BAND_HIGH = np.float32(59.95), np.float32(60.05)
OFFSETS = {"EST": -300, "EDT": -240, "CST": -360, "CDT": -300, "MST": -420, "MDT": -360,
           "PST": -480, "PDT": -420, "UTC": 0, "GMT": 0}


def main(directory):
    files = sorted(glob.glob(os.path.join(directory, "TAZEL_MORVISH_LOG*")))
    running = os.path.join(directory, "Tazel_System_Conditions_Output.txt")
    if os.path.exists(running):
        files.append(running)
    frames = [pd.read_csv(f, header=None, names=range(20), usecols=[0, 2, 3, 4, 5, 7, 8],
                          dtype={7: str}, on_bad_lines="skip") for f in files]
    frame = pd.concat(frames, ignore_index=True).dropna()
    day = pd.to_datetime(dict(year=frame[0], month=frame[2], day=frame[3]), errors="coerce")
    frame = frame[day.notna()]
    day = day[day.notna()]
    minute = (day.astype("int64") // 60_000_000_000 + frame[4].astype("int64") * 60 +
              frame[5].astype("int64") - frame[7].map(OFFSETS).fillna(0).astype("int64"))
    frame = frame.assign(minute=minute).drop_duplicates(subset=["minute", 7], keep="first")
    frame = frame.sort_values(["minute"], kind="stable")
    frequency = frame[8].astype(np.float32).to_numpy()
    side = np.where(frequency <= BAND_LOW, -1, np.where(frequency >= BAND_HIGH, 1, 0))
    minutes = frame["minute"].to_numpy()
    previous_side = np.concatenate(([0], side[:-1]))
    follows = np.concatenate(([False], minutes[1:] == minutes[:-1] + 1))
    starts = (side != 0) & ((side != previous_side) | ~follows)
    print(int(starts.sum()))


main(sys.argv[1])
