"""The device figures: what a cached tap and a rebuild cost on a slow phone,
from the host build's own-logic instruction counts (callgrind, the same
counts as rows 1 and 4) at 400 million instructions a second, with the heap
peak of each (bench/tap_peak, bench/rebuild_peak). The host build's x86-64
instructions stand in for the phone's ARM ones, and libxml2 for the phone's
MSXML: the times are a scale, not a forecast."""

import bench_table as bt
import rows_rebuild
import rows_tap

PHONE_INSTRUCTIONS_PER_SECOND = 400e6
TAP_SIZES = ([100, 1000], [100, 1000])
REBUILD_SIZES = ([100, 1000, 10000], [1000, 10000])


def _cell(label, instructions, heap):
    millis = instructions / PHONE_INSTRUCTIONS_PER_SECOND * 1000
    return bt.Cell(label, f"{bt.thousands(instructions)} instr = {millis:.2f} ms at 400 M/s, heap {heap / 1024:,.0f} KB",
                   "-", None, "-", None, "callgrind own logic; heap peak of the work")


def _figures(context, sizes, own, heap_peak, work, unit):
    if not bt.have_valgrind():
        return [bt.Cell("-", "valgrind missing", "-", None, "-", None, "callgrind")]
    return [_cell(f"{bt.thousands(size)} {unit}", own(context, work, size), heap_peak(context, work, size))
            for size in context.sizes(*sizes)]


def cached_tap(context):
    return _figures(context, TAP_SIZES, rows_tap.own, rows_tap.heap_peak, "tap", "hotspots")


def rebuild(context):
    return _figures(context, REBUILD_SIZES, rows_rebuild.own, rows_rebuild.heap_peak, "rebuild", "images")


ROWS = [
    bt.Row(10, "device figures: a cached tap", cached_tap),
    bt.Row(11, "device figures: a cache rebuild", rebuild),
]
