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


def _program(context, name="rebuild_cost"):
    path = os.path.join(context.host, "bench", name)
    if not os.path.isfile(path):
        raise RuntimeError(f"{path} is not built (scripts/bench builds it)")
    return path


def _figures(context, work, images, *flags, program="rebuild_cost"):
    out = subprocess.run([_program(context, program), work, str(images)] + list(flags), check=True,
                         capture_output=True, text=True).stdout
    return dict(line.split() for line in out.splitlines() if line.strip())


_counted = {}


def own(context, work, images):
    """The own-logic instruction count of one piece of work (counted once a run)."""
    if (work, images) not in _counted:
        out = bt.callgrind(context, f"{work}.{images}", [_program(context), work, str(images)],
                           "orva_bench_measured")
        _counted[(work, images)] = callgrind_cost.read_costs(out, bt.REPO).own
    return _counted[(work, images)]


def heap_peak(context, work, images):
    """The heap peak of one piece of work in bytes (bench/rebuild_peak)."""
    return int(_figures(context, work, images, program="rebuild_peak")["heap_peak_bytes"])


def rebuild_vs_libxml2(context):
    cells = []
    for images in context.sizes(*SIZES):
        label = bt.thousands(images)
        goal = images >= 1000
        goal_text = "<= 1.3x" if goal else "-"
        if bt.have_valgrind():
            built, base = own(context, "rebuild", images), own(context, "rebuild-floor", images)
            ratio = built / base
            cells.append(bt.Cell(label, f"{bt.thousands(built)} instr", f"{bt.thousands(base)} instr", ratio,
                                 goal_text, (ratio <= 1.3) if goal else None, "callgrind, own logic"))
        repeat = str(max(3, context.repeat // 2))
        pairs = bt.runs_of(context, lambda: (
            float(_figures(context, "rebuild", images, "--repeat", repeat)["median_us"]),
            float(_figures(context, "rebuild-floor", images, "--repeat", repeat)["median_us"])))
        ratios = [built / parsed for built, parsed in pairs]
        built, parsed = sorted(pairs, key=lambda pair: pair[0] / pair[1])[len(pairs) // 2]
        cells.append(bt.Cell(label, f"{built / 1000:.2f} ms", f"{parsed / 1000:.2f} ms", max(ratios),
                             "-", None, f"wall; {len(pairs)} runs: {bt.spread(ratios)}"))
    return cells


def peak_memory(context):
    images = 10000
    built, parsed = heap_peak(context, "rebuild", images), heap_peak(context, "rebuild-floor", images)
    ratio = built / parsed
    return [bt.Cell(bt.thousands(images), f"{built / 1e6:.2f} MB", f"{parsed / 1e6:.2f} MB", ratio, "<= 1.2x",
                    ratio <= 1.2, "heap peak of the work (bench/rebuild_peak)")]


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
            runs = bt.runs_of(context, lambda: dict(
                line.split() for line in prefix.run(timer, str(images), str(context.pairs)).splitlines()
                if line.strip()))
            ratios = [float(figures["ratio"]) for figures in runs]
            figures = sorted(runs, key=lambda figures: float(figures["ratio"]))[len(runs) // 2]
            cells.append(bt.Cell(bt.thousands(images), f"{float(figures['median_rebuild_us']) / 1000:.1f} ms",
                                 f"{float(figures['median_floor_us']) / 1000:.1f} ms", max(ratios), "<= 1.5x",
                                 max(ratios) <= 1.5, f"wall, medians of {context.pairs} alternating pairs; "
                                 f"{len(runs)} runs: {bt.spread(ratios)}"))
    finally:
        prefix.shutdown()
    return cells


# Floors: row 4 reads the layout as the system does and has libxml2 parse it
# with the system's encoding and options, freeing the bytes and then the tree,
# which is the least a rebuild must do to have the layout as a tree
# (bench/rebuild_cost.cpp); row 5 is MSXML loading the layout's bytes, read
# straight into the byte array it takes, with the layer's options, no more
# (named by path, it reads the file by its own slower means)
# (bench/win/rebuild_timer.cpp); row 6 is the heap peak of row 4's floor.
ROWS = [
    bt.Row(4, "cache rebuild vs libxml2 read + free of the same layout", rebuild_vs_libxml2),
    bt.Row(5, "cache rebuild vs MSXML load alone (Windows build under Wine)", rebuild_vs_msxml),
    bt.Row(6, "heap peak of a 10,000-image rebuild vs the libxml2 floor's", peak_memory),
]
