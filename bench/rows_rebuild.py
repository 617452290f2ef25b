"""The rebuild row measured by bench/hotspot_cache_bench (Google Benchmark):
a rebuild of the hotspot cache from a layout against reading the same file
and parsing it with libxml2 alone. Wall time only; the rows of a rebuild
under Wine and of its peak memory come with the XML layer's own benchmarks."""

import json
import os
import subprocess

import bench_table as bt

SIZES = ([10, 100, 1000, 10000], [1000, 10000])


def rebuild(context):
    program = os.path.join(context.host, "bench", "hotspot_cache_bench")
    if not os.path.isfile(program):
        raise RuntimeError(f"{program} is not built (scripts/bench builds it)")
    repetitions = 3 if context.quick else 5
    out = subprocess.run([program, "--benchmark_filter=BM_(Rebuild|ParseFloor)/",
                          "--benchmark_format=json", f"--benchmark_repetitions={repetitions}",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    medians = {}
    for entry in json.loads(out)["benchmarks"]:
        if entry.get("aggregate_name") != "median":
            continue
        name, size = entry["run_name"].split("/")[:2]
        medians[(name, int(size))] = entry["real_time"]  # microseconds
    cells = []
    for size in context.sizes(*SIZES):
        built, parsed = medians.get(("BM_Rebuild", size)), medians.get(("BM_ParseFloor", size))
        if built is None or parsed is None:
            continue
        ratio = built / parsed
        goal = size >= 1000
        cells.append(bt.Cell(bt.thousands(size), f"{built / 1000:.2f} ms", f"{parsed / 1000:.2f} ms", ratio,
                             "<= 1.3x" if goal else "-", (ratio <= 1.3) if goal else None,
                             f"wall, median of {repetitions}"))
    return cells


ROWS = [bt.Row(4, "cache rebuild vs libxml2 read + free of the same layout", rebuild)]
