"""Rows of the Windows build: a cached tap under Wine against an empty
program of the same static link that imports only user32 (pairs run
alternately by bench/win/pair_timer), and the stripped sizes of the two
programs together with the DLLs they import.

Both rows take the programs as they ship: stripped copies of the MinSizeRel
build (the build keeps its symbols for the checks that read them). The tap
and its floor are stripped by the same strip, so neither pays for reading a
symbol table the other lacks."""

import os
import shutil
import subprocess
import time

import bench_table as bt

HOTSPOTS = 100
RUN_SECONDS = 600  # the longest a program of a Windows row may take under Wine
STYLUS = "5,335"  # y 5 after the titanium correction: Hotspot0
WINDOWS_DLLS = {"advapi32.dll", "gdi32.dll", "kernel32.dll", "msimg32.dll", "msvcrt.dll", "ole32.dll",
                "oleaut32.dll", "shell32.dll", "user32.dll", "uuid.dll", "windowscodecs.dll", "comctl32.dll"}
PROGRAMS = (("Orvalink.exe", "tapdispatch", 160), ("TovianRefresh.exe", "refreshtool", 64))
# Wine's X11 driver option for the X input method (on unless set to "N").
# A thread's first call that asks the X server, here the tap's read of the
# stylus, opens the thread's own X connection and with it the input method,
# which parses the locale's compose table; the floor asks the X server
# nothing of its own and never pays it. Timed without it too, as a
# diagnostic beside the row.
INPUT_METHOD_KEY = r"HKCU\Software\Wine\X11 Driver"
# What only a rebuild, a launch or a picture needs.
LAZY_DLLS = ("shell32.dll", "ole32.dll", "oleaut32.dll", "msimg32.dll", "windowscodecs.dll", "msxml3.dll")


def built(context, *parts, build=None):
    path = os.path.join(build or context.win, *parts)
    if not os.path.isfile(path):
        raise RuntimeError(f"{path} is not built (scripts/bench builds it)")
    return path


def _tool(name, program):
    prefix = "i686-w64-mingw32" if _pe_bits(program) == 32 else "x86_64-w64-mingw32"
    return shutil.which(f"{prefix}-{name}") or f"{prefix}-{name}"


def _pe_bits(path):
    with open(path, "rb") as handle:
        head = handle.read(4096)
    at = int.from_bytes(head[0x3C:0x40], "little")
    return 32 if head[at + 4:at + 6] == b"\x4c\x01" else 64


def _imports(program):
    text = subprocess.run([_tool("objdump", program), "-p", program], check=True, capture_output=True,
                          text=True).stdout
    return sorted({line.split(":", 1)[1].strip().lower() for line in text.splitlines()
                   if "DLL Name:" in line})


def sizes(context):
    cells = []
    builds = [("64-bit", context.win), ("32-bit", context.win32)]
    for word, build in builds:
        if build == context.win32 and not os.path.isdir(build):
            context.notes.append(f"no 32-bit build in {build}: sizes of the 64-bit programs only")
            continue
        for name, folder, goal in PROGRAMS:
            program = os.path.join(build, folder, name)
            if not os.path.isfile(program):
                raise RuntimeError(f"{program} is not built (scripts/bench builds it)")
            size = os.path.getsize(stripped_copy(context, program, word))
            label = f"{name}, {word}"
            cells.append(bt.Cell(label, f"{size / 1024:.1f} KB", "-", None, f"<= {goal} KB",
                                 size <= goal * 1024, "stripped file"))
            imports = _imports(program)
            foreign = [dll for dll in imports if dll not in WINDOWS_DLLS]
            cells.append(bt.Cell(label, " ".join(imports), "-", None, "Windows' own DLLs only", not foreign,
                                 "imports"))
    return cells


def stripped_copy(context, program, word):
    """The program as it ships: a stripped copy in the bench's scratch folder,
    under the program's own name (the tap finds its settings by it)."""
    folder = os.path.join(context.work, f"stripped-{word}")
    os.makedirs(folder, exist_ok=True)
    stripped = os.path.join(folder, os.path.basename(program))
    subprocess.run([_tool("strip", program), "-o", stripped, program], check=True)
    return stripped


# ---- the tap under Wine ----------------------------------------------------------

def _hotspot(i):
    return f"Hotspot{i}"


def _layout(hotspots):
    images = "".join(f'<Image ID="{_hotspot(i)}" Left="{(i % 40) * 12}" Top="{(i // 40) * 12}" '
                     f'Width="10" Height="10"/>\r\n' for i in range(hotspots))
    return ('<Layout><TitaniumListView ID="HomeNav"><Layer ID="Focus" Height="140"/>'
            '</TitaniumListView><Layer ID="NotesExpanded"><Layer ID="Page">\r\n' + images +
            "</Layer></Layer></Layout>\r\n")


def _definition(hotspots):
    # A page move: no home screen runs here, so it ends at the window lookup,
    # and the tap starts no other program whose start would be timed too.
    lines = "".join(f"{_hotspot(i)}=#GOTO Page2\r\n" for i in range(hotspots))
    return "[Page1]\r\ndefault=#GOTO Page2\r\n" + lines


def _write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as handle:
        handle.write(text)


class Prefix:
    def __init__(self, context, name="wineprefix"):
        self.root = os.path.join(context.work, name)
        self.exec = os.path.join(bt.REPO, "tests", "harness", "wine-exec")

    def run(self, program, *args):
        # Now and then Wine hangs starting a session: the row then fails
        # instead of holding up the table.
        return subprocess.run([self.exec, "--prefix", self.root, program] + list(args), check=True,
                              capture_output=True, text=True, timeout=RUN_SECONDS).stdout

    def drive(self, *parts):
        return os.path.join(self.root, "drive_c", *parts)

    def try_run(self, program, *args):
        """A run whose failure is expected now and then (a value to delete
        that may be missing)."""
        subprocess.run([self.exec, "--prefix", self.root, program] + list(args), capture_output=True,
                       timeout=RUN_SECONDS)

    def reg(self, *args):
        return self.drive("windows", "system32", "reg.exe"), *args

    def shutdown(self):
        subprocess.run([self.exec, "--prefix", self.root, "--shutdown"], capture_output=True)


def _prepare(context, prefix, orvalink, empty):
    prefix.run(empty)  # makes the prefix and its session
    _input_method(prefix, True)  # Wine's default, whatever a stopped run left
    _copy_into(orvalink, prefix.drive("Program Files", "Orvalink"))
    _copy_into(empty, prefix.drive("orva-bench"))
    _write(prefix.drive("Program Files", "Orvalink", "Orvalink.ini"), "[Offsets]\r\n480x800=0\r\n")
    _write(prefix.drive("Program Files", "Notes", "Notes.orv"), _definition(HOTSPOTS))
    layout = prefix.drive("windows", "Layout_480x800.cpr")
    _write(layout, _layout(HOTSPOTS))
    past = time.time() - 3600
    os.utime(layout, (past, past))
    cache = prefix.drive("Program Files", "Orvalink", "Notes_480x800.dat")
    if os.path.exists(cache):
        os.remove(cache)
    reg = prefix.drive("windows", "system32", "reg.exe")
    bits = f"/reg:{_pe_bits(orvalink)}"
    prefix.run(reg, "add", r"HKLM\Software\Microsoft\CHome", "/v", "CPRFile", "/d", "Layout", "/f", bits)
    prefix.run(reg, "add", r"HKLM\Software\Microsoft\CHome\Notes\Page1", "/v", _hotspot(0), "/d",
               "icon.png", "/f", bits)
    # The panel names its folder, as installed panels do (the sample device's
    # too): the tap then needs no special folder.
    prefix.run(reg, "add", r"HKLM\Software\Microsoft\CHome\Notes", "/v", "Path", "/d",
               r"\Program Files\Notes", "/f", bits)


def _input_method(prefix, on):
    if on:
        prefix.try_run(*prefix.reg("delete", INPUT_METHOD_KEY, "/v", "UseXIM", "/f"))
    else:
        prefix.run(*prefix.reg("add", INPUT_METHOD_KEY, "/v", "UseXIM", "/d", "N", "/f"))


def _copy_into(source, folder):
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, os.path.basename(source))
    shutil.copy(source, target)
    return target


def have_wine():
    return shutil.which("wine") is not None


def wine_tap(context):
    if not have_wine():
        return [bt.Cell(str(HOTSPOTS), "wine missing", "-", None, "<= 1.15x", None, "wall, pairs")]
    cells = []
    for word, build, prefix_name in (("64-bit", context.win, "wineprefix"), ("32-bit", context.win32, "wineprefix32")):
        if build == context.win32 and not os.path.isdir(build):
            context.notes.append(f"no 32-bit build in {build}: the tap of the 64-bit program only")
            continue
        cells += _wine_tap_of(context, word, build, Prefix(context, prefix_name))
    return cells


def _wine_tap_of(context, word, build, prefix):
    orvalink = stripped_copy(context, built(context, "tapdispatch", "Orvalink.exe", build=build), word)
    empty = stripped_copy(context, built(context, "bench", "empty_user32.exe", build=build), word)
    timer = built(context, "bench", "pair_timer.exe", build=build)
    try:
        _prepare(context, prefix, orvalink, empty)
        tap = r"C:\Program Files\Orvalink\Orvalink.exe"
        floor = r"C:\orva-bench\empty_user32.exe"
        prefix.run(timer, "1", "C:\\", STYLUS, tap, "Notes Page1", floor, "")  # writes the cache
        if not os.path.exists(prefix.drive("Program Files", "Orvalink", "Notes_480x800.dat")):
            raise RuntimeError("the first tap under Wine wrote no hotspot cache")
        def pairs():
            return dict(line.split() for line in
                        prefix.run(timer, str(context.pairs), "C:\\", STYLUS, tap, "Notes Page1", floor,
                                   "").splitlines() if line.strip())
        runs = bt.runs_of(context, pairs)
        _input_method(prefix, False)
        try:
            runs_without_input_method = bt.runs_of(context, pairs)
        finally:
            _input_method(prefix, True)
        modules = built(context, "bench", "loaded_modules.exe", build=build)
        loaded_by_tap = prefix.run(modules, "C:\\", STYLUS, tap, "Notes Page1").split()
        loaded_by_floor = prefix.run(modules, "C:\\", STYLUS, floor, "").split()
    finally:
        prefix.shutdown()
    extra = sorted(set(loaded_by_tap) - set(loaded_by_floor))
    label = f"{HOTSPOTS}, {word}"
    timed = _pairs_cell(context, label, runs, 1.15, "both stripped, wall")
    diagnostic = _pairs_cell(context, f"{label}, Wine's X input method off", runs_without_input_method, None,
                             "diagnostic, the same pairs with UseXIM=N")
    return [timed, diagnostic,
            bt.Cell(label, "DLLs beyond the floor's: " + (" ".join(extra) or "none"), "-", None,
                    "none of " + " ".join(LAZY_DLLS), not set(extra) & set(LAZY_DLLS), "loaded modules")]


def _pairs_cell(context, label, runs, goal, how):
    """The times of the run of median ratio, the highest ratio of all and
    their spread. Without a goal (None) the cell is a diagnostic: it is
    neither met nor missed."""
    ratios = [float(figures["ratio"]) for figures in runs]
    figures = sorted(runs, key=lambda figures: float(figures["ratio"]))[len(runs) // 2]
    met = None if goal is None else max(ratios) <= goal
    return bt.Cell(label, f"{float(figures['median_a_us']) / 1000:.1f} ms",
                   f"{float(figures['median_b_us']) / 1000:.1f} ms", max(ratios),
                   "-" if goal is None else f"<= {goal}x", met,
                   f"{how}, medians of {context.pairs} alternating pairs; {len(runs)} runs: {bt.spread(ratios)}")


ROWS = [
    bt.Row(7, "cached tap under Wine vs an empty program importing only user32", wine_tap),
    bt.Row(8, "stripped size of Orvalink.exe / TovianRefresh.exe", sizes),
]
