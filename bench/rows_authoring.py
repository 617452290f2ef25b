"""Rows 10 and 11: the authoring tools on a page of many images, as an author
runs them (tools/orvasim lint / taps, whole commands), the layout of
bench/authoring_profile.py. The floor of each size is the least any check
of that profile must do: the system itself reading the same files once, a
first tap on a fresh copy (`tools/orvasim run`: the cache rebuilt from the
layout, the registry and the definition file read, one tap resolved). The
goal is growth near linear: the time per image at 10,000 images at most
twice that at 1,000, in wall time and in the user CPU time of the
command's processes. A tap's waits for the simulated device's disk (most
of its wall time before the device was held) do not grow with the page, so
wall time alone hides a cost that does (reading the cache and the definition file again
for each target: 1.2x in wall time, 2.2x in user CPU). taps runs the whole
system once for each target (each run scans the cache as the phone's tap
does, with its explanation on for decisions only); the files it reads are
read once for the page and lent to every run (tools/author/page_stores.h).
Both commands hold the simulated device for their whole run
(platform/sim/sim_device_hold.h: its locks taken once, the registry file
compared once, the trace written once per tap, replaced files not flushed).
Each figure is the median of the runs, with their spread (lowest to
highest)."""

import os
import resource
import statistics
import subprocess
import sys
import time

import authoring_profile
import bench_table as bt

ORVASIM = os.path.join(bt.REPO, "tools", "orvasim")
LINT_SIZES = ([1000, 2500, 5000, 10000], [1000, 10000])
TAPS_SIZES = LINT_SIZES  # quick too reaches where the growth shows


def user_cpu():
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime


def seconds(words, runs):
    """(median, lowest, highest) of the wall times and of the user CPU times
    of the command's processes."""
    walls, cpus = [], []
    for _ in range(runs):
        started, cpu = time.monotonic(), user_cpu()
        subprocess.run([sys.executable, ORVASIM] + words, check=False, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=1800)
        walls.append(time.monotonic() - started)
        cpus.append(user_cpu() - cpu)
    spread = lambda times: (statistics.median(times), min(times), max(times))  # noqa: E731
    return spread(walls), spread(cpus)


def growth_cell(what, per_image, how):
    growth = per_image[-1] / per_image[0]
    return bt.Cell(f"per image, {what}", f"{per_image[-1] * 1e3:.2f} ms at the largest",
                   f"{per_image[0] * 1e3:.2f} ms at the smallest", growth, "<= 2x", growth <= 2, how)


def measure(context, command, sizes):
    runs = 3 if context.quick else 5
    cells, wall_per_image, cpu_per_image = [], [], []
    for size in context.sizes(*sizes):
        profile = os.path.join(context.work, f"authoring-{size}")
        authoring_profile.make(profile, size)
        state = ["--build", context.host, "--state", profile + ".state"]
        words = ["lint", profile] if command == "lint" else ["taps", profile, "Desk", "Page1"]
        (median, low, high), (cpu, cpu_low, cpu_high) = seconds(words + state, runs)
        (floor, _, _), (cpu_floor, _, _) = seconds(
            ["run", profile, "--stylus", "20,350"] + state + ["Orvalink", "Desk", "Page1"], runs)
        wall_per_image.append(median / size)
        cpu_per_image.append(cpu / size)
        cells.append(bt.Cell(bt.thousands(size), f"{median:.2f} s ({low:.2f}-{high:.2f})", f"{floor:.2f} s",
                             median / floor, "-", None, f"wall, {runs} runs, whole command"))
        cells.append(bt.Cell("", f"{cpu:.2f} s user CPU ({cpu_low:.2f}-{cpu_high:.2f})", f"{cpu_floor:.2f} s",
                             cpu / cpu_floor, "-", None, f"user CPU of its processes, {runs} runs"))
    cells.append(growth_cell("wall", wall_per_image, "growth of the wall time per image"))
    cells.append(growth_cell("user CPU", cpu_per_image,
                             "growth of the CPU time per image: the wall time's waits for the disk hide it"))
    return cells


ROWS = [bt.Row(10, "lint of a page of N images vs the system reading its files once",
               lambda context: measure(context, "lint", LINT_SIZES)),
        bt.Row(11, "taps of a page of N images vs the system reading its files once",
               lambda context: measure(context, "taps", TAPS_SIZES))]
