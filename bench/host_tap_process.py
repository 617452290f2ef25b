#!/usr/bin/env python3
"""A cached tap on the host build as a whole process, beside an empty process
of the same link, for panels of 10, 100 and 1,000 hotspots.

    bench/host_tap_process.py [--build build/host] [--sizes 10,100,1000] [--runs 5]

For each size a device state folder is made (a layout of that many images, a
definition file with an action per hotspot, and the registry with an image
value per hotspot, as a real panel has), one tap builds the hotspot cache and
writes the page value, and then the same tap (cache current, page value
unchanged) runs under `valgrind --tool=callgrind`, as does the empty program
(bench/empty_program.cpp: Orvalink's code and libraries, the device opened,
wWinMain returning at once). Prints instruction counts (Ir, the whole process) and
their ratio, the count of the same empty program without libxml2 and ICU linked
(bench/empty-without-xml: the difference is the dynamic loader binding them,
which a cached tap never uses), and wall-time medians of plain runs; the ratio
is the figure."""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COLUMNS, CELL = 40, 12


def name(i):
    return f"Hotspot{i}"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(data.encode("utf-8") if isinstance(data, str) else data)


def make_device(folder, hotspots):
    images = "".join(f'<Image ID="{name(i)}" Left="{(i % COLUMNS) * CELL}" Top="{(i // COLUMNS) * CELL}" '
                     f'Width="10" Height="10"/>\r\n' for i in range(hotspots))
    layout = ('<Layout><TitaniumListView ID="HomeNav"><Layer ID="Focus" Height="140"/></TitaniumListView>'
              f'<Layer ID="NotesExpanded"><Layer ID="Page">\r\n{images}</Layer></Layer></Layout>\r\n')
    definition = "[Page1]\r\ndefault=\\Windows\\default.exe\r\n" + "".join(
        f"{name(i)}=\\Windows\\app{i}.exe\r\n" for i in range(hotspots))
    registry = ("Windows Registry Editor Version 5.00\r\n\r\n"
                "[HKEY_CURRENT_USER\\Software\\Qor]\r\n\"Orvalink\"=dword:000000e6\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome]\r\n\"CPRFile\"=\"Layout\"\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Notes]\r\n\"Pages\"=\"Page1\"\r\n"
                "\"Path\"=\"\\\\Program Files\\\\Notes\"\r\n\"Skin\"=\"Notes\"\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Notes\\Page1]\r\n" +
                "".join(f'"{name(i)}"="\\\\Program Files\\\\Notes\\\\icon{i}.png"\r\n' for i in range(hotspots)))
    write(os.path.join(folder, ".orva-state"), "")
    write(os.path.join(folder, "registry.reg"), registry)
    write(os.path.join(folder, "device.ini"),
          "[Screen]\r\nWidth=480\r\nHeight=800\r\n[Stylus]\r\nX=5\r\nY=335\r\n"
          "[Program]\r\nOrvalink=\\Program Files\\Orvalink\\Orvalink.exe\r\n"
          "[Folders]\r\nProgramFiles=\\Program Files\r\nWindows=\\Windows\r\nMyMusic=\\My Music\r\n"
          "MyVideo=\\My Video\r\nMyPictures=\\My Pictures\r\n")
    write(os.path.join(folder, "fs", "Program Files", "Orvalink", "Orvalink.ini"),
          "[Offsets]\r\n480x800=0\r\n[Click]\r\nType=NONE\r\n")
    write(os.path.join(folder, "fs", "Program Files", "Notes", "Notes.orv"), definition)
    layout_path = os.path.join(folder, "fs", "Windows", "Layout_480x800.cpr")
    write(layout_path, layout)
    hour_ago = time.time() - 3600
    os.utime(layout_path, (hour_ago, hour_ago))


def run(program, folder, valgrind=None):
    env = dict(os.environ, ORVA_DEVICE=folder)
    command = [program, "Notes Page1"]
    if valgrind:
        command = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={valgrind}"] + command
    done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    if done.returncode != 0:
        sys.exit(f"{program} failed: {done.stderr.decode(errors='replace')}")


def instructions(program, folder):
    out = os.path.join(folder, "callgrind.out")
    run(program, folder, out)
    with open(out, encoding="utf-8") as handle:
        text = handle.read()
    os.remove(out)
    match = re.search(r"^(?:summary|totals): (\d+)", text, re.M)
    return int(match.group(1))


def wall(program, folder, runs):
    times = []
    for _ in range(runs):
        started = time.perf_counter()
        run(program, folder)
        times.append(time.perf_counter() - started)
    return statistics.median(times) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build", "host"))
    parser.add_argument("--sizes", default="10,100,1000")
    parser.add_argument("--runs", type=int, default=5, help="plain runs for the wall-time median")
    args = parser.parse_args()
    tap = os.path.join(args.build, "tapdispatch", "Orvalink")
    empty = os.path.join(args.build, "bench", "empty", "Orvalink")
    bare = os.path.join(args.build, "bench", "empty-without-xml", "Orvalink")
    if not shutil.which("valgrind"):
        sys.exit("valgrind is not installed (apt-get install valgrind)")
    print(f"{'hotspots':>8} {'tap Ir':>12} {'empty Ir':>12} {'ratio':>6} {'no-xml Ir':>12} {'tap ms':>8} "
          f"{'empty ms':>8}")
    for size in (int(s) for s in args.sizes.split(",")):
        folder = tempfile.mkdtemp(prefix="orva-tap-bench-")
        try:
            make_device(folder, size)
            run(tap, folder)  # builds the cache and writes the page value
            with open(os.path.join(folder, "trace.log"), encoding="utf-8") as handle:
                if 'app0.exe" ""' not in handle.read():
                    sys.exit("the bench tap did not launch Hotspot0's program: its device is wrong")
            tap_ir, empty_ir = instructions(tap, folder), instructions(empty, folder)
            bare_ir = instructions(bare, folder)
            tap_ms, empty_ms = wall(tap, folder, args.runs), wall(empty, folder, args.runs)
            print(f"{size:>8} {tap_ir:>12,} {empty_ir:>12,} {tap_ir / empty_ir:>6.2f} {bare_ir:>12,} "
                  f"{tap_ms:>8.2f} {empty_ms:>8.2f}")
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
