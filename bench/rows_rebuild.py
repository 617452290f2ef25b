"""The rows of a rebuild of the hotspot cache, measured by the XML layer's
bench programs: bench/rebuild_cost on the host (a rebuild against reading the
layout and parsing it with libxml2, then freeing it: callgrind, wall time,
peak memory) and bench/win/rebuild_timer under Wine (a rebuild against MSXML
loading the same layout alone, pairs in one process)."""

import os
import subprocess

import bench_table as bt
import callgrind_cost
import rows_windows

SIZES = ([10, 100, 1000, 10000], [1000, 10000])
WINE_SIZES = ([1000, 10000], [1000, 10000])


def _program(context):
    path = os.path.join(context.host, "bench", "rebuild_cost")
    if not os.path.isfile(path):
        raise RuntimeError(f"{path} is not built (scripts/bench builds it)")
    return path


def _figures(context, work, images, *flags):
    out = subprocess.run([_program(context), work, str(images)] + list(flags), check=True,
                         capture_output=True, text=True).stdout
    return dict(line.split() for line in out.splitlines() if line.strip())


def _own(context, work, images):
    out = bt.callgrind(context, f"{work}.{images}", [_program(context), work, str(images)],
                       "orva_bench_measured")
    return callgrind_cost.read_costs(out, bt.REPO).own


def rebuild_vs_libxml2(context):
    cells = []
    for images in context.sizes(*SIZES):
        label = bt.thousands(images)
        goal = images >= 1000
        goal_text = "<= 1.3x" if goal else "-"
        if bt.have_valgrind():
            own, base = _own(context, "rebuild", images), _own(context, "rebuild-floor", images)
            ratio = own / base
            cells.append(bt.Cell(label, f"{bt.thousands(own)} instr", f"{bt.thousands(base)} instr", ratio,
                                 goal_text, (ratio <= 1.3) if goal else None, "callgrind, own logic"))
        repeat = str(max(3, context.repeat // 2))
        built = float(_figures(context, "rebuild", images, "--repeat", repeat)["median_us"])
        parsed = float(_figures(context, "rebuild-floor", images, "--repeat", repeat)["median_us"])
        cells.append(bt.Cell(label, f"{built / 1000:.2f} ms", f"{parsed / 1000:.2f} ms", built / parsed,
                             "-", None, "wall"))
    return cells


def peak_memory(context):
    images = 10000
    built = int(_figures(context, "rebuild", images, "--peak")["peak_kb"])
    parsed = int(_figures(context, "rebuild-floor", images, "--peak")["peak_kb"])
    ratio = built / parsed
    return [bt.Cell(bt.thousands(images), f"{built / 1024:.1f} MB", f"{parsed / 1024:.1f} MB", ratio, "<= 1.2x",
                    ratio <= 1.2, "peak resident memory of the process")]


def rebuild_vs_msxml(context):
    if not rows_windows.have_wine():
        return [bt.Cell("-", "wine missing", "-", None, "<= 1.5x", None, "wall, pairs")]
    timer = rows_windows.built(context, "bench", "rebuild_timer.exe")
    empty = rows_windows.built(context, "bench", "empty_user32.exe")
    prefix = rows_windows.Prefix(context)
    cells = []
    try:
        prefix.run(empty)  # makes the prefix and its session
        for images in context.sizes(*WINE_SIZES):
            figures = dict(line.split() for line in prefix.run(timer, str(images), str(context.pairs)).splitlines()
                           if line.strip())
            ratio = float(figures["ratio"])
            cells.append(bt.Cell(bt.thousands(images), f"{float(figures['median_rebuild_us']) / 1000:.1f} ms",
                                 f"{float(figures['median_floor_us']) / 1000:.1f} ms", ratio, "<= 1.5x",
                                 ratio <= 1.5, f"wall, medians of {context.pairs} alternating pairs"))
    finally:
        prefix.shutdown()
    return cells


ROWS = [
    bt.Row(4, "cache rebuild vs libxml2 read + free of the same layout", rebuild_vs_libxml2),
    bt.Row(5, "cache rebuild vs MSXML load alone (Windows build under Wine)", rebuild_vs_msxml),
    bt.Row(6, "peak memory of a 10,000-image rebuild vs the parse alone", peak_memory),
]
