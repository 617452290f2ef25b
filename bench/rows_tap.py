"""Rows of a cached tap on the host build, measured with bench/tap_cost:
its own logic against reading and splitting its three files, INI loading
alone against reading and splitting the file, and the teardown at exit."""

import os
import subprocess

import bench_table as bt
import callgrind_cost

SIZES = ([10, 100, 1000], [100, 1000])


def _program(context):
    path = os.path.join(context.host, "bench", "tap_cost")
    if not os.path.isfile(path):
        raise RuntimeError(f"{path} is not built (scripts/bench builds it)")
    return path


_counted = {}


def _own(context, work, entries):
    if (work, entries) not in _counted:
        out = bt.callgrind(context, f"{work}.{entries}", [_program(context), work, str(entries)],
                           "orva_bench_measured")
        _counted[(work, entries)] = callgrind_cost.read_costs(out, bt.REPO)
    return _counted[(work, entries)]


def own(context, work, entries):
    """The own-logic instruction count of one piece of work (counted once a run)."""
    return _own(context, work, entries).own


def heap_peak(context, work, entries):
    """The heap peak of one piece of work in bytes (bench/tap_peak)."""
    path = os.path.join(context.host, "bench", "tap_peak")
    out = subprocess.run([path, work, str(entries)], check=True, capture_output=True, text=True).stdout
    return int(dict(line.split() for line in out.splitlines() if line.strip())["heap_peak_bytes"])


def _wall(context, work, entries):
    text = subprocess.run([_program(context), work, str(entries), "--repeat", str(context.repeat)],
                          check=True, capture_output=True, text=True).stdout
    return float(text.split()[1])


def _versus_floor(context, work, floor, goal, limit, goal_sizes, wall_note):
    cells = []
    for entries in context.sizes(*SIZES):
        label = bt.thousands(entries)
        judged = entries in goal_sizes
        if bt.have_valgrind():
            own = _own(context, work, entries).own
            base = _own(context, floor, entries).own
            ratio = own / base
            cells.append(bt.Cell(label, f"{bt.thousands(own)} instr", f"{bt.thousands(base)} instr",
                                 ratio, goal if judged else "-", (ratio <= limit) if judged else None,
                                 "callgrind, own logic"))
        else:
            cells.append(bt.Cell(label, "valgrind missing", "-", None, goal, None, "callgrind"))
        pairs = bt.runs_of(context, lambda: (_wall(context, work, entries), _wall(context, floor, entries)))
        ratios = [measured / base for measured, base in pairs]
        measured, base = sorted(pairs, key=lambda pair: pair[0] / pair[1])[len(pairs) // 2]
        cells.append(bt.Cell(label, f"{measured:.0f} us", f"{base:.0f} us", max(ratios), "-", None,
                             f"{wall_note}; {len(pairs)} runs: {bt.spread(ratios)}"))
    return cells


def own_logic(context):
    return _versus_floor(context, "tap", "tap-floor", "<= 2x", 2.0, (100, 1000),
                         "wall, whole tap with the simulated device")


def ini_loading(context):
    cells = _versus_floor(context, "ini", "ini-floor", "<= 1.5x", 1.5, (1000,), "wall")
    if not bt.have_valgrind():
        return cells
    for entries in context.sizes(*SIZES):
        own = _own(context, "ini-table", entries).own
        base = _own(context, "ini-floor", entries).own
        cells.append(bt.Cell(f"{bt.thousands(entries)}, tabled", f"{bt.thousands(own)} instr",
                             f"{bt.thousands(base)} instr", own / base, "-", None,
                             "callgrind, own logic: every entry tabled, as a section walk needs"))
    return cells


def teardown(context):
    cells = []
    for entries in context.sizes(*SIZES):
        if not bt.have_valgrind():
            cells.append(bt.Cell(bt.thousands(entries), "valgrind missing", "-", None, "0", None, "callgrind"))
            continue
        out = bt.callgrind(context, f"teardown.{entries}", [_program(context), "teardown", str(entries)],
                           "exit")
        spent = callgrind_cost.read_costs(out, bt.REPO).own_from_outside
        cells.append(bt.Cell(bt.thousands(entries), f"{bt.thousands(spent)} instr", "0", None, "0",
                             spent == 0, "callgrind, the system's code run by exit"))
    return cells


# Floors (bench/tap_cost.cpp): row 1 reads the tap's three files as the system
# reads them and splits every line with memchr, the line end and then the
# first "=", keeping nothing, which no reader can do with fewer instructions
# and still find every key and value; row 2 does the same for the definition
# file alone, against loading it and looking up the key of its last line (a
# lookup that reads every line), and, without a goal, against tabling all of
# its entries; row 3 has none: the system's code that exit runs must be none.
ROWS = [
    bt.Row(1, "own logic of a cached tap vs reading and splitting its three files", own_logic),
    bt.Row(2, "INI loading and a lookup of the last line vs reading and splitting the file", ini_loading),
    bt.Row(3, "tearing down the invocation context at exit", teardown),
]
