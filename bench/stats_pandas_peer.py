#!/usr/bin/python3
"""The peer --stats-json is measured against: the same figures of every log in DIR computed
with pandas (Debian's python3-pandas), as research code would: distribution, percentiles by
nearest rank, 1 mHz histogram, the profiles around the hour and the day, the hour-boundary
steps, the heatmap, excursion events and sustained ones, gaps, stuck values, spikes, and the
tables by day and month. Prints one line of JSON: the records and the seconds it took.

    stats_pandas_peer.py DIR
"""
import glob
import json
import os
import sys
import time

import numpy as np
import pandas as pd

OFFSETS = {"EST": -300, "EDT": -240, "CST": -360, "CDT": -300, "MST": -420, "MDT": -360,
           "PST": -480, "PDT": -420, "UTC": 0, "GMT": 0}


def read(directory):
    names = sorted(glob.glob(os.path.join(directory, "TAZEL_MORVISH_LOG_*.txt")))
    running = os.path.join(directory, "Tazel_System_Conditions_Output.txt")
    if os.path.exists(running):
        names.append(running)
    frames = [pd.read_csv(n, header=None, usecols=range(9), names=range(9), dtype=str,
                          on_bad_lines="skip") for n in names]
    logs = pd.concat(frames, ignore_index=True).dropna()
    t = logs[[0, 2, 3, 4, 5]].astype(int)
    day = (pd.to_datetime(dict(year=t[0], month=t[2], day=t[3])) - pd.Timestamp(0)).dt.days
    local = day.to_numpy() * 1440 + t[4].to_numpy() * 60 + t[5].to_numpy()
    key = local - logs[7].map(OFFSETS).fillna(0).to_numpy().astype(np.int64)
    frame = pd.DataFrame({"key": key, "local": local, "day": day.to_numpy(),
                          "zone": logs[7].to_numpy(), "second": logs[6].astype(int).to_numpy(),
                          "text": logs[8].to_numpy()})
    # A minute written twice (a restart) counts once: the first copy read.
    frame = frame.drop_duplicates(["key", "zone"], keep="first").sort_values(
        ["day", "key"], kind="stable").reset_index(drop=True)
    whole = frame["text"].str.split(".", n=1, expand=True)
    decimals = whole[1].fillna("").str.ljust(9, "0").astype(np.int64)
    frame["nh"] = (whole[0].astype(np.int64) - 60) * 1_000_000_000 + decimals
    frame["f32"] = frame["text"].astype(np.float32)
    return frame


def figures(f):
    out = {}
    nh = f["nh"]
    n = len(f)
    out["count"] = n
    out["mean"] = nh.mean() / 1e6
    out["std"] = nh.std(ddof=0) / 1e6
    out["lowest"] = int(nh.idxmin())
    out["highest"] = int(nh.idxmax())
    ordered = np.sort(nh.to_numpy())
    out["percentiles"] = [int(ordered[max(1, (p * n + 99999) // 100000) - 1])
                          for p in (100, 1000, 5000, 25000, 50000, 75000, 95000, 99000, 99900)]
    out["histogram"] = (nh // 1_000_000).value_counts().sort_index().to_dict()
    outside = ~((f["f32"] > np.float32(59.95)) & (f["f32"] < np.float32(60.05)))
    f["low"] = outside & (f["f32"] < np.float32(60))
    f["high"] = outside & ~f["low"]
    out["beyond"] = [int((nh.abs() > m * 1_000_000).sum()) for m in (20, 50, 100)]
    f["minute"] = f["local"] % 60
    f["clock"] = f["local"] % 1440
    f["hour"] = f["clock"] // 60
    out["hour"] = f.groupby("minute")["nh"].agg(["count", "mean", "min", "max"]).to_dict()
    weekend = ((f["day"] + 4) % 7).isin((0, 6))
    out["day"] = {name: f[mask].groupby("clock")["nh"].agg(["count", "mean"]).to_dict()
                  for name, mask in (("all", slice(None)), ("weekdays", ~weekend),
                                     ("weekends", weekend))}
    out["heatmap"] = f.groupby(["day", "hour"])["nh"].mean().to_dict()
    key = f["key"]
    steps = {}
    for m0 in (0, 15, 30, 45):
        whole6 = key - key.shift(5) == 5
        d = (nh + nh.shift(1) + nh.shift(2) - nh.shift(3) - nh.shift(4) - nh.shift(5))
        d = d[whole6 & (f["minute"] == (m0 + 2) % 60)] / 3e6
        steps[m0] = {"count": len(d), "mean": d.mean(), "std": d.std(ddof=0),
                     "largest": d.abs().sort_values(ascending=False, kind="stable")
                     .head(10).index.tolist()}
    out["steps"] = steps
    follows = key.diff() == 1
    side = np.where(f["low"], -1, np.where(f["high"], 1, 0))
    side = pd.Series(side)
    run_start = (side != 0) & ~((side == side.shift()) & follows)
    run = run_start.cumsum()[side != 0]
    events = pd.DataFrame({"run": run, "side": side[side != 0], "day": f["day"][side != 0]})
    events = events.groupby("run").agg(side=("side", "first"), day=("day", "first"),
                                       minutes=("side", "size"))
    out["sustained"] = events[events["minutes"] >= 5].to_dict()
    missing = key.diff() - 1
    out["gaps"] = missing[missing >= 10].to_dict()
    same = (nh == nh.shift()) & follows
    stuck_run = (~same).cumsum()
    lengths = stuck_run.map(stuck_run.value_counts())
    out["stuck"] = int((lengths >= 10).sum())
    before, after = nh - nh.shift(), nh - nh.shift(-1)
    near = follows & follows.shift(-1, fill_value=False)
    out["spikes"] = f.index[near & (((before >= 50e6) & (after >= 50e6)) |
                                    ((before <= -50e6) & (after <= -50e6)))].tolist()
    f["month"] = pd.to_datetime(f["day"], unit="D").dt.to_period("M")
    for period in ("day", "month"):
        table = f.groupby(period).agg(records=("nh", "size"), mean=("nh", "mean"),
                                      std=("nh", "std"), low=("low", "sum"), high=("high", "sum"))
        out[period + "s"] = len(table)
    return out


def main():
    start = time.monotonic()
    frame = read(sys.argv[1])
    result = figures(frame)
    print(json.dumps({"records": result["count"], "seconds": time.monotonic() - start}))


if __name__ == "__main__":
    main()
