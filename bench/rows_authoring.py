"""Rows 10 and 11: the authoring tools on a page of many images, as an author
runs them (tools/orvasim lint / taps, whole commands, wall time), the layout
of bench/authoring_profile.py. The floor of each size is the least any check
of that profile must do: the system itself reading the same files once, a
first tap on a fresh copy (`tools/orvasim run`: the cache rebuilt from the
layout, the registry and the definition file read, one tap resolved). The
goal is growth near linear: the time per image at the largest size at most
twice that at the smallest. taps runs the whole system once for each
target (each run scans the cache as the phone's tap does, with its
explanation on for decisions only, and reads the cache and the definition
file whole), so its time per image still grows slowly with the images. Each figure is the median of the runs, with their
spread (lowest to highest)."""

import os
import statistics
import subprocess
import sys
import time

import authoring_profile
import bench_table as bt

ORVASIM = os.path.join(bt.REPO, "tools", "orvasim")
LINT_SIZES = ([1000, 2500, 5000, 10000], [1000, 10000])
TAPS_SIZES = ([250, 500, 1000, 2500], [250, 2500])  # quick too reaches where the growth shows


def seconds(words, runs):
    times = []
    for _ in range(runs):
        started = time.monotonic()
        subprocess.run([sys.executable, ORVASIM] + words, check=False, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=1800)
        times.append(time.monotonic() - started)
    return statistics.median(times), min(times), max(times)


def measure(context, command, sizes):
    runs = 3 if context.quick else 5
    cells, per_image = [], []
    for size in context.sizes(*sizes):
        profile = os.path.join(context.work, f"authoring-{size}")
        authoring_profile.make(profile, size)
        state = ["--build", context.host, "--state", profile + ".state"]
        words = ["lint", profile] if command == "lint" else ["taps", profile, "Desk", "Page1"]
        median, low, high = seconds(words + state, runs)
        floor, _, _ = seconds(["run", profile, "--stylus", "20,350"] + state + ["Orvalink", "Desk", "Page1"], runs)
        per_image.append(median / size)
        cells.append(bt.Cell(bt.thousands(size), f"{median:.2f} s ({low:.2f}-{high:.2f})", f"{floor:.2f} s",
                             median / floor, "-", None, f"wall, {runs} runs, whole command"))
    growth = per_image[-1] / per_image[0]
    cells.append(bt.Cell("per image", f"{per_image[-1] * 1e3:.2f} ms at the largest",
                         f"{per_image[0] * 1e3:.2f} ms at the smallest", growth, "<= 2x", growth <= 2,
                         "growth of the time per image"))
    return cells


ROWS = [bt.Row(10, "lint of a page of N images vs the system reading its files once",
               lambda context: measure(context, "lint", LINT_SIZES)),
        bt.Row(11, "taps of a page of N images vs the system reading its files once",
               lambda context: measure(context, "taps", TAPS_SIZES))]
