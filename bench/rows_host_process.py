"""The row of a cached tap on the host build as a whole process against an
empty process of the same link, measured by bench/host_tap_process.py (the
simulated device included: its registry is most of what this row weighs)."""

import os
import subprocess
import sys

import bench_table as bt

SIZES = ([10, 100, 1000], [10, 1000])


def host_process(context):
    script = os.path.join(bt.HERE, "host_tap_process.py")
    sizes = context.sizes(*SIZES)
    if not os.path.isfile(script):
        raise RuntimeError(f"{script} is missing")
    if not bt.have_valgrind():
        return [bt.Cell("-", "valgrind missing", "-", None, "<= 1.5x", None, "callgrind")]
    out = subprocess.run([sys.executable, script, "--build", context.host, "--sizes",
                          ",".join(str(size) for size in sizes), "--runs", str(min(context.repeat, 9))],
                         check=True, capture_output=True, text=True).stdout
    cells = []
    for line in out.splitlines()[1:]:
        words = line.split()
        if len(words) != 7:
            continue
        entries, tap_ir, empty_ir, _, bare_ir, tap_ms, empty_ms = words
        tap_ir, empty_ir, bare_ir = (int(figure.replace(",", "")) for figure in (tap_ir, empty_ir, bare_ir))
        ratio = tap_ir / empty_ir
        label = bt.thousands(int(entries))
        cells.append(bt.Cell(label, f"{bt.thousands(tap_ir)} instr", f"{bt.thousands(empty_ir)} instr", ratio,
                             "<= 1.5x", ratio <= 1.5, "callgrind, whole process"))
        cells.append(bt.Cell(label, f"{bt.thousands(tap_ir)} instr", f"{bt.thousands(bare_ir)} instr, without libxml2",
                             tap_ir / bare_ir, "-", None, "callgrind, whole process"))
        cells.append(bt.Cell(label, f"{float(tap_ms):.2f} ms", f"{float(empty_ms):.2f} ms",
                             float(tap_ms) / float(empty_ms), "-", None,
                             f"wall, whole process, medians of {min(context.repeat, 9)} runs"))
    return cells


# Floor: the same program with the same link returning before the main
# routine (bench/empty_program.cpp), as nothing can start with less; beside it
# the same empty program without libxml2 and ICU, to show what the dynamic
# loader spends binding libraries that a cached tap never uses.
ROWS = [bt.Row(9, "cached tap on the host build, whole process, vs an empty process of the same link",
               host_process)]
