"""The benchmark table: every row of it, each measured against its floor in
the same run. scripts/bench builds the programs and calls this.

Rows come from the modules bench/rows_*.py; each defines ROWS, a list of
Row objects. A row's measure(context) returns one Cell per size it measures.
A module whose tools are missing (valgrind, Wine, a build) returns cells that
say so instead of figures.

  python3 bench/bench_table.py --host BUILD --win BUILD --win32 BUILD [--quick] [--rows WORD]
"""

import argparse
import glob
import importlib.util
import os
import platform
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass, field
from typing import Callable, List, Optional

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)


@dataclass
class Cell:
    entries: str              # "100", "1,000", "-"
    measured: str             # the figure, with its unit
    floor: str                # the floor's figure
    ratio: Optional[float]    # measured / floor; None where the goal is a plain figure
    goal: str                 # as the issue writes it: "<= 2x", "0", "<= 160 KB"
    met: Optional[bool]       # None when it could not be measured
    how: str = ""             # "callgrind", "wall", "size", ...


@dataclass
class Row:
    number: int
    name: str
    measure: Callable[["Context"], List[Cell]]


@dataclass
class Context:
    host: str                 # host build folder with -DORVA_BUILD_BENCH=ON
    win: str                  # Windows build folder with -DORVA_BUILD_BENCH=ON
    win32: str                # the same for 32-bit Windows (may be missing)
    quick: bool
    repeat: int
    pairs: int
    work: str                 # scratch folder of this run
    runs: int = 5             # runs of each wall-time measure, reported as their spread
    notes: List[str] = field(default_factory=list)

    def sizes(self, full, quick):
        return quick if self.quick else full


def have_valgrind():
    return shutil.which("valgrind") is not None


def callgrind(context, name, command, toggle):
    """Runs command under callgrind, counting only inside `toggle`; returns
    the output file's path."""
    out = os.path.join(context.work, f"callgrind.{name}")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                    "--collect-atstart=no", f"--toggle-collect={toggle}",
                    "--compress-strings=no", "--compress-pos=no"] + command,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out


def runs_of(context, measure):
    """measure() run context.runs times: the list of its results."""
    return [measure() for _ in range(context.runs)]


def spread(values, unit="x", digits=2):
    """"1.45x-1.60x": the lowest and the highest of several runs."""
    return f"{min(values):.{digits}f}{unit}-{max(values):.{digits}f}{unit}"


def thousands(number):
    return f"{number:,}"


def ratio_text(ratio):
    return "-" if ratio is None else f"{ratio:.2f}x"


def load_rows():
    rows = []
    for path in sorted(glob.glob(os.path.join(HERE, "rows_*.py"))):
        name = os.path.basename(path)[:-3]
        if name not in sys.modules:  # one copy of each, shared by rows that import another's
            found = importlib.util.spec_from_file_location(name, path)
            module = importlib.util.module_from_spec(found)
            sys.modules[name] = module
            found.loader.exec_module(module)
        module = sys.modules[name]
        rows.extend(module.ROWS)
    return sorted(rows, key=lambda row: row.number)


def machine_line():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    load = os.getloadavg()[0] if hasattr(os, "getloadavg") else 0.0
    return (f"{time.strftime('%Y-%m-%d')}, {cpu}, {os.cpu_count()} cores, "
            f"load {load:.1f} at the start")


def print_table(rows_and_cells, out=sys.stdout):
    print("| # | what | entries | measured | floor | ratio | goal | met | how |", file=out)
    print("|---|---|---|---|---|---|---|---|---|", file=out)
    for row, cells in rows_and_cells:
        for index, cell in enumerate(cells):
            met = "-" if cell.met is None else ("yes" if cell.met else "**no**")
            number, name = (row.number, row.name) if index == 0 else ("", "")
            print(f"| {number} | {name} | {cell.entries} | {cell.measured} | {cell.floor} | "
                  f"{ratio_text(cell.ratio)} | {cell.goal} | {met} | {cell.how} |", file=out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", default=os.path.join(REPO, "build", "bench"))
    parser.add_argument("--win", default=os.path.join(REPO, "build", "bench-win"))
    parser.add_argument("--win32", default=os.path.join(REPO, "build", "bench-win32"))
    parser.add_argument("--quick", action="store_true", help="fewer sizes and repeats")
    parser.add_argument("--rows", default="", help="only rows whose name or number holds this")
    parser.add_argument("--work", default=os.path.join(REPO, "build", "bench-work"))
    args = parser.parse_args(argv)
    os.makedirs(args.work, exist_ok=True)
    context = Context(host=os.path.abspath(args.host), win=os.path.abspath(args.win),
                      win32=os.path.abspath(args.win32), quick=args.quick,
                      repeat=5 if args.quick else 21, pairs=6 if args.quick else 20,
                      work=os.path.abspath(args.work), runs=2 if args.quick else 5)
    print(f"machine: {machine_line()}")
    results = []
    failed = 0
    for row in load_rows():
        if args.rows and (args.rows != str(row.number) if args.rows.isdigit() else args.rows not in row.name):
            continue
        try:
            cells = row.measure(context)
        except Exception as error:  # a row that breaks says so and the others go on
            cells = [Cell("-", f"error: {error}", "-", None, "-", None)]
        failed += sum(1 for cell in cells if cell.met is False)
        results.append((row, cells))
    print()
    print_table(results)
    for note in context.notes:
        print(f"note: {note}")
    print(f"\n{failed} cell(s) miss their goal")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
