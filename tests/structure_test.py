#!/usr/bin/env python3
"""The shape of the house, held: the history's reader has no loop of includes among its files,
the feeds stand on the record's rules without the history's reader, and the monitor's program
needs no compression library of its own.

usage: structure_test.py SOURCE_DIR MONITOR_PROGRAM"""
import pathlib
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def includes(path):
    return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))


def core_cycles(core):
    # A header and its source are one unit: x.cpp including y.h makes x stand on y.
    units = {p.stem for p in core.glob("*.h")}
    edges = {u: set() for u in units}
    for path in list(core.glob("*.h")) + list(core.glob("*.cpp")):
        unit = path.stem
        if unit not in units or unit.endswith("_test"):
            continue
        for name in includes(path):
            other = pathlib.Path(name).stem
            if other in units and other != unit:
                edges[unit].add(other)
    cycles, state = [], {}

    def visit(unit, trail):
        state[unit] = "open"
        for other in sorted(edges[unit]):
            if state.get(other) == "open":
                cycles.append(trail[trail.index(other):] + [other])
            elif other not in state:
                visit(other, trail + [other])
        state[unit] = "done"

    for unit in sorted(units):
        if unit not in state:
            visit(unit, [unit])
    return cycles


def feeds_on_history(source):
    history_headers = {p.name for p in (source / "history").rglob("*.h")}
    exchange_headers = {p.name for p in (source / "exchange").rglob("*.h")}
    found = []
    for path in (source / "feeds").rglob("*"):
        if path.suffix not in (".h", ".cpp"):
            continue
        for name in includes(path):
            if name in history_headers and name not in exchange_headers:
                found.append(f"{path.relative_to(source)} includes {name}")
    return found


def needed_libraries(program):
    out = subprocess.run(["readelf", "-d", program], check=True, capture_output=True,
                         text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def main():
    source, monitor = pathlib.Path(sys.argv[1]), sys.argv[2]
    faults = []
    for cycle in core_cycles(source / "history" / "core"):
        faults.append("history/core includes in a loop: " + " -> ".join(cycle))
    faults += feeds_on_history(source)
    faults += [f"the monitor needs {lib}" for lib in needed_libraries(monitor)
               if lib.startswith("libzstd")]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
