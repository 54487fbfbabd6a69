#!/usr/bin/python3
"""The peer the replay is measured against: a label-based scraper of the same pages in Python
with lxml (Debian's python3-lxml). It reads every page named in LIST (one a line), finds the
"Last Updated" timestamp and the value beside each of the ten labels, and prints one line of
JSON: the pages read, those that gave a timestamp, and the seconds it took.

    lxml_peer.py LIST
"""
import json
import sys
import time

from lxml import html

LABELS = (
    "Current Frequency",
    "Instantaneous Time Error",
    "Actual System Demand",
    "Total System Capacity (not including reserves)",
    "Total Wind Output",
    "DC_E (East)",
    "DC_L (Laredo VFT)",
    "DC_N (North)",
    "DC_R (Railroad)",
    "DC_S (Eagle Pass)",
)


def read_page(path):
    with open(path, "rb") as f:
        tree = html.fromstring(f.read())
    stamp = None
    for text in tree.xpath('//td[contains(text(), "Last Updated")]/text()'):
        stamp = text.split("Last Updated", 1)[1].strip()
    readings = {}
    for cell in tree.xpath('//td[@class="label"]'):
        label = cell.text_content().strip()
        if label in LABELS:
            value = cell.getnext()
            if value is not None:
                readings[label] = float(value.text_content().strip().replace(",", ""))
    return stamp, readings


def main():
    with open(sys.argv[1]) as f:
        names = [line.rstrip("\n") for line in f if line.strip()]
    start = time.perf_counter()
    stamped = 0
    for name in names:
        stamp, readings = read_page(name)
        stamped += stamp is not None and len(readings) == len(LABELS)
    seconds = time.perf_counter() - start
    print(json.dumps({"pages": len(names), "stamped": stamped, "seconds": seconds}))


if __name__ == "__main__":
    main()
