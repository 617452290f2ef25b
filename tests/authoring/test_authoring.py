#!/usr/bin/env python3
"""Tests of the panel author's commands (tools/orvasim lint, explain, taps).

Each folder of mistakes/ is one mistake an author makes (of variants/, an
unusual profile that is right): files that replace
those of base/ (a small clean profile) and case.txt, which says what the
case does to base/ and what must then be said:

  remove: <file>      a file of base/ that the case removes
  older: <file>       the file's time is set an hour before the layout's
  newer: <file>       ... an hour after it
  lint: <regex>       a lint finding (its file relative to the profile); the
                      lines are the whole list of findings, in lint's order
  explain: <args>     the explain command's arguments after the profile
  why: <regex>        an explanation line of that run

Run: tests/authoring/test_authoring.py [--build build/host]"""

import argparse
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
ORVASIM = os.path.join(REPO, "tools", "orvasim")
BASE = os.path.join(HERE, "base")
MISTAKES = os.path.join(HERE, "mistakes")
VARIANTS = os.path.join(HERE, "variants")  # right, if unusual: lint must say no more than their lines
SAMPLE = os.path.join(REPO, "examples", "sample-device")
BUILD = os.path.join(REPO, "build", "host")
LAYOUT = "fs/Windows/Desk_480x800.cpr"


def orvasim(work, *words):
    """Runs tools/orvasim in work (so that findings name 'profile/...')."""
    result = subprocess.run([sys.executable, ORVASIM, words[0], "--build", BUILD] + list(words[1:]),
                            cwd=work, capture_output=True, text=True, timeout=120)
    return result.returncode, result.stdout, result.stderr


def read_case(name, cases=MISTAKES):
    case = {"remove": [], "older": [], "newer": [], "lint": [], "explain": None, "why": []}
    with open(os.path.join(cases, name, "case.txt"), encoding="utf-8") as handle:
        for line in handle:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            key, _, value = line.partition(": ")
            if key == "explain":
                case["explain"] = value.split()
            else:
                case[key].append(value)
    return case


def make_profile(work, name, case, cases=MISTAKES):
    profile = os.path.join(work, "profile")
    shutil.copytree(BASE, profile)
    overlay = os.path.join(cases, name)
    for folder, _, files in os.walk(overlay):
        for file in files:
            if folder == overlay and file == "case.txt":
                continue
            source = os.path.join(folder, file)
            target = os.path.join(profile, os.path.relpath(source, overlay))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(source, target)
    for file in case["remove"]:
        os.remove(os.path.join(profile, file))
    layout_time = os.path.getmtime(os.path.join(profile, LAYOUT))
    for key, shift in (("older", -3600), ("newer", 3600)):
        for file in case[key]:
            os.utime(os.path.join(profile, file), (layout_time + shift, layout_time + shift))
    return profile


def findings_of(stdout):
    return [line[len("profile/"):] if line.startswith("profile/") else line for line in stdout.splitlines()]


def read_bytes(path):
    with open(path, "rb") as handle:
        return handle.read()


def place(finding):
    """file[:line[:column]] of a JSON finding."""
    text = finding["file"]
    if finding["line"]:
        text += f":{finding['line']}" + (f":{finding['column']}" if finding["column"] else "")
    return text


class MistakesTest(unittest.TestCase):
    """Each mistake is named by lint at its file and line, and explained by
    the run that taps it."""

    def check_case(self, name, cases=MISTAKES):
        case = read_case(name, cases)
        with tempfile.TemporaryDirectory() as work:
            make_profile(work, name, case, cases)
            code, out, err = orvasim(work, "lint", "profile", "--state", os.path.join(work, "state"))
            findings = findings_of(out)
            # The whole list, in lint's order: a finding no line expects is a fault too.
            self.assertEqual(len(findings), len(case["lint"]), f"{name}: lint said:\n" + out + err)
            for pattern, finding in zip(case["lint"], findings):
                self.assertRegex(finding, pattern, f"{name}: lint said:\n" + out + err)
            errors = any(": error: " in f for f in findings)
            self.assertEqual(code, 1 if errors else 0, f"{name}: exit status\n{out}{err}")
            if case["explain"] is None:
                return
            code, out, err = orvasim(work, "explain", "profile", "--state", os.path.join(work, "state"),
                                     *case["explain"])
            why = [line[len("    | "):] for line in out.splitlines() if line.startswith("    | ")]
            for pattern in case["why"]:
                self.assertTrue(any(re.search(pattern, w) for w in why),
                                f"{name}: no explanation line matches {pattern!r}; the run said:\n" + out + err)

    def test_every_mistake(self):
        names = sorted(os.listdir(MISTAKES))
        self.assertTrue(names)
        for name in names:
            with self.subTest(mistake=name):
                self.check_case(name)

    def test_every_variant(self):
        names = sorted(os.listdir(VARIANTS))
        self.assertTrue(names)
        for name in names:
            with self.subTest(variant=name):
                self.check_case(name, VARIANTS)


class CleanProfilesTest(unittest.TestCase):
    def test_base_profile_has_no_findings(self):
        with tempfile.TemporaryDirectory() as work:
            shutil.copytree(BASE, os.path.join(work, "profile"))
            code, out, err = orvasim(work, "lint", "profile", "--state", os.path.join(work, "state"))
            self.assertEqual((code, out), (0, ""), err)

    def test_sample_device_has_only_notes_and_json_says_the_same(self):
        with tempfile.TemporaryDirectory() as work:
            state = os.path.join(work, "state")
            code, out, err = orvasim(REPO, "lint", SAMPLE, "--state", state)
            self.assertEqual(code, 0, out + err)
            self.assertEqual([line for line in out.splitlines() if ": note: " not in line], [], out)
            code, text, err = orvasim(REPO, "lint", SAMPLE, "--state", state, "--json")
            self.assertEqual(code, 0, err)
            as_lines = [f"{place(f)}: {f['severity']}: {f['message']}" for f in json.loads(text)]
            self.assertEqual(as_lines, out.splitlines())


class NewPanelTest(unittest.TestCase):
    """new adds a panel in every place it lives: lint stays clean, taps reach
    every target inside the panel's band."""

    def test_a_new_panel_on_the_sample_device_lints_clean_and_taps(self):
        with tempfile.TemporaryDirectory() as work:
            profile = os.path.join(work, "sample")
            shutil.copytree(SAMPLE, profile)
            state = os.path.join(work, "state")
            code, out, err = orvasim(work, "new", "sample", "Media", "--pages", "3", "--grid", "2x3", "--state", state)
            self.assertEqual(code, 0, out + err)
            self.assertIn("sample/fs/Program Files/Orvalink/Media.orv", out)
            code, out, err = orvasim(work, "lint", "sample", "--state", state)
            self.assertEqual((code, [l for l in out.splitlines() if ": note: " not in l]), (0, []), out + err)
            for page in ("Page1", "Page3"):
                code, out, err = orvasim(work, "taps", "sample", "Media", page, "--state", state)
                self.assertEqual((code, err), (0, ""), out)
                rows = {line.split()[0]: line for line in out.splitlines()[1:]}
                self.assertEqual(sorted(rows), ["MediaKeys"] + [f"MediaKeys:{c}" for c in "ABCDEF"] + ["MediaMain"])
                self.assertIn("#GOTO: keys 2 x VK_LEFT" if page == "Page3" else "#GOTO: keys 1 x VK_RIGHT",
                              rows["MediaMain"])
                self.assertIn('focus "Media" "Page1"' if page == "Page3" else 'focus "Media" "Page2"',
                              rows["MediaMain"])
                for row in rows.values():
                    top, bottom = map(int, re.search(r"\(\d+,(\d+)\)-\(\d+,(\d+)\)", row).groups())
                    self.assertTrue(330 <= top and bottom <= 470, row)  # the band of the sample's titanium layout

    def test_what_new_refuses(self):
        cases = [(["Notes"], "has a panel 'Notes' already"), (["notes"], "has a panel 'notes' already"),
                 (["a*b"], "cannot be a panel name"), (["Media", "--bronze"], "is titanium"),
                 (["Media", "--grid", "3x"], "--grid takes rows x columns")]
        for words, message in cases:
            with self.subTest(words=words), tempfile.TemporaryDirectory() as work:
                shutil.copytree(SAMPLE, os.path.join(work, "sample"))
                registry = os.path.join(work, "sample", "registry.reg")
                before = read_bytes(registry)
                code, out, err = orvasim(work, "new", "sample", *words, "--state", os.path.join(work, "s"))
                self.assertEqual(code, 2, out)
                self.assertIn(message, err)
                self.assertEqual(read_bytes(registry), before)


class OneVoiceTest(unittest.TestCase):
    """A profile the device cannot read is named like any lint finding, at
    the profile file's line, by every command."""

    CASES = [
        # (file, text appended, expected finding)
        ("registry.reg", "oops\n", r"^profile/registry\.reg:27: error: the line is not a \[key\].*: the device "
                                   r"refuses the whole registry profile"),
        ("device.ini", "[Fail]\nNoSuchCall=1\n", r"^profile/device\.ini:32: error: \[Fail\] NoSuchCall=1: names no "
                                                r"call .*: the simulated device does not start$"),
    ]

    def test_every_command_names_the_line(self):
        for file, text, pattern in self.CASES:
            with self.subTest(file=file), tempfile.TemporaryDirectory() as work:
                profile = os.path.join(work, "profile")
                shutil.copytree(BASE, profile)
                with open(os.path.join(profile, file), "a", encoding="utf-8") as handle:
                    handle.write(text)
                state = os.path.join(work, "state")
                code, out, err = orvasim(work, "lint", "profile", "--state", state)
                self.assertEqual((code, err), (1, ""), out)
                self.assertRegex(out, pattern)
                self.assertEqual(len(out.splitlines()), 1, out)
                code, out, err = orvasim(work, "lint", "profile", "--state", state, "--json")
                self.assertEqual([f["severity"] for f in json.loads(out)], ["error"])
                for words in (["run", "profile", "--state", state, "Orvalink", "Desk", "Page1"],
                              ["taps", "profile", "Desk", "Page1", "--state", state],
                              ["draw", "profile", "Desk", "Page1", "--screen", "480x800", "-o",
                               os.path.join(work, "p.png"), "--state", state]):
                    code, out, err = orvasim(work, *words)
                    self.assertEqual(code, 1, words)
                    self.assertRegex(err.splitlines()[0] if err else "", pattern, words)
                    self.assertNotIn("run Orvalink", out)

    def test_a_symbolic_link_is_refused_not_followed(self):
        with tempfile.TemporaryDirectory() as work:
            profile = os.path.join(work, "profile")
            shutil.copytree(BASE, profile)
            os.symlink("/usr/share/doc", os.path.join(profile, "fs", "doc"))
            os.symlink(".", os.path.join(profile, "fs", "loop"))
            code, out, err = orvasim(work, "lint", "profile", "--state", os.path.join(work, "state"))
            self.assertEqual(code, 1, err)
            self.assertEqual(findings_of(out), [
                "fs/doc: error: a symbolic link (to /usr/share/doc): the tools copy a profile's own files and follow "
                "no links; put the file itself here",
                "fs/loop: error: a symbolic link (to .): the tools copy a profile's own files and follow no links; "
                "put the file itself here"])
            self.assertFalse(os.path.exists(os.path.join(work, "state", "fs", "doc")))

    def test_findings_are_sorted_by_file_and_line(self):
        with tempfile.TemporaryDirectory() as work:
            code, out, err = orvasim(REPO, "lint", SAMPLE, "--state", os.path.join(work, "s"), "--json")
            found = [(f["file"], f["line"], f["column"]) for f in json.loads(out)]
            self.assertEqual(found, sorted(found))
            lines = "a.scn\t3\t0\twarning\tsecond\na.scn\t1\t4\terror\tfirst\n"
            done = subprocess.run([os.path.join(BUILD, "tools", "orva_author"), "report"], input=lines,
                                  capture_output=True, text=True)
            self.assertEqual((done.returncode, done.stdout), (1, "a.scn:1:4: error: first\na.scn:3: warning: second\n"))


class TapsTest(unittest.TestCase):
    """taps on each page of the sample device: every target, what it does."""

    PAGES = {
        ("Notes", "Page1"): {"NotesNew": "launch", "NotesList": "#GOTO: keys 1 x VK_RIGHT"},
        ("Notes", "Page2"): {"NotesNew": "launch", "NotesList": "nothing"},
        ("Weather", "Page1"): dict({"WeatherNow": "launch", "WeatherKeys": "#GOTO: keys 1 x VK_UP"},
                                   **{f"WeatherKeys:{c}": "launch" for c in "ABC"},
                                   **{f"WeatherKeys:{c}": "#GOTO: keys 1 x VK_UP" for c in "DEF"}),
        ("Weather", "Page2"): {"WeatherNow": "#GOTO: keys 1 x VK_RIGHT", "WeatherKeys": "nothing"},
        ("Weather", "Page3"): {"WeatherNow": "#GOTO: keys 2 x VK_LEFT", "WeatherKeys": "nothing"},
    }

    def test_every_target_of_every_page(self):
        with tempfile.TemporaryDirectory() as work:
            for (panel, page), expected in self.PAGES.items():
                code, out, err = orvasim(REPO, "taps", SAMPLE, panel, page, "--state", os.path.join(work, "s"))
                self.assertEqual(code, 0, err)
                rows = {}
                for line in out.splitlines()[1:]:
                    target, rest = line.split(None, 1)
                    does, _, why = rest.split("  ", 1)[1].strip().partition("  <-  ")
                    rows[target] = (does, why)
                self.assertEqual(sorted(rows), sorted(expected), out)
                for target, does in expected.items():
                    self.assertTrue(rows[target][0].startswith(does), f"{panel} {page} {target}: {rows[target]}")
                    self.assertTrue(rows[target][1], f"{panel} {page} {target}: no why")

    def test_a_cell_tap_lands_in_its_cell_on_the_screen(self):
        with tempfile.TemporaryDirectory() as work:
            code, out, err = orvasim(REPO, "taps", SAMPLE, "Weather", "Page1", "--state", os.path.join(work, "s"))
            self.assertEqual(code, 0, err)
            row = next(line for line in out.splitlines() if line.startswith("WeatherKeys:E "))
            # Layout 240,20 120x90 in a 2x3 grid, titanium: 330 pixels down.
            self.assertIn("(280,395)-(320,440) @300,417", row)
            self.assertIn('is in cell E', row)

    def test_the_taps_effects_reach_the_devices_trace_in_order(self):
        """taps keeps the device's trace in memory while it runs; the state's
        trace.log still ends up with every launch the table shows."""
        with tempfile.TemporaryDirectory() as work:
            state = os.path.join(work, "s")
            code, out, err = orvasim(REPO, "taps", SAMPLE, "Weather", "Page1", "--state", state)
            self.assertEqual(code, 0, err)
            shown = [line.split("  launch ", 1)[1].split("  <-  ")[0] for line in out.splitlines()
                     if "  launch " in line]
            with open(os.path.join(state, "trace.log"), encoding="utf-8") as trace:
                traced = [line[len('shell-execute "open" '):line.index(" show=")].replace("\\\\", "\\")
                          for line in trace if line.startswith("shell-execute ")]
            self.assertEqual(len(shown), 4, out)
            self.assertEqual(traced, shown)


class CommandLineTest(unittest.TestCase):
    def test_negative_stylus_in_both_spellings(self):
        with tempfile.TemporaryDirectory() as work:
            for spelling in (["--stylus", "-5,400"], ["--stylus=-5,400"]):
                code, out, err = orvasim(REPO, "run", SAMPLE, *spelling, "--state", os.path.join(work, "s"),
                                         "Orvalink", "Notes", "Page1")
                self.assertEqual(code, 0, err)
                self.assertIn('run Orvalink "Notes Page1"', out)

    def test_a_misspelled_program_names_the_programs(self):
        code, out, err = orvasim(REPO, "run", SAMPLE, "Orvalnk", "Notes", "Page1")
        self.assertEqual(code, 2)
        self.assertIn("Orvalink, TovianRefresh", err)
        self.assertNotIn("not built", err)

    def test_a_tap_where_the_home_screen_shows_nothing_says_so(self):
        cases = [
            (["taps", SAMPLE, "Weather", "Page9"], r'warning: page "Page9" is not in "Pages" of panel "Weather" '
                                                   r'\("Page1;Page2;Page3"\) \(did you mean "Page1"\?\)'),
            (["taps", SAMPLE, "weather", "Page1"], r'warning: panel "weather" is not in the panel order list '
                                                   r'"Notes;Weather" \("Weather" is, in its own letter case'),
            (["draw", SAMPLE, "Weather", "Page1", "--screen", "320x240", "-o", "{work}/p.png"],
             r'fs/Windows/Layout_320x240\.cpr: warning: there is no layout "\\Windows\\Layout_320x240\.cpr" for '
             r'the 320x240 screen'),
            (["run", SAMPLE, "--stylus", "900,50", "Orvalink", "Weather", "Page1"],
             r"--stylus 900,50 lies outside the 480x800 screen"),
            (["run", SAMPLE, "--stylus", "120,400", "Orvalink", "Weather", "Page9"], r'page "Page9" is not in'),
        ]
        for words, pattern in cases:
            with self.subTest(words=words), tempfile.TemporaryDirectory() as work:
                words = [w.format(work=work) for w in words]
                code, out, err = orvasim(REPO, words[0], "--state", os.path.join(work, "s"), *words[1:])
                self.assertRegex(err, pattern)

    def test_run_puts_the_focus_on_the_tapped_page_unless_told(self):
        # WeatherNow on Page3 is "#GOTO Left2": from Page3, two pages left is Page1.
        # The first key moves the focus one page left of where it was.
        for focus, expected in (([], 'home-focus "Weather" "Page2"'),
                                (["--focus", "profile"], 'home-focus "Notes" "Page1"'),
                                (["--focus", "Weather:Page2"], 'home-focus "Weather" "Page1"')):
            with self.subTest(focus=focus), tempfile.TemporaryDirectory() as work:
                code, out, err = orvasim(REPO, "run", SAMPLE, "--stylus", "120,400", *focus, "--state",
                                         os.path.join(work, "s"), "Orvalink", "Weather", "Page3")
                self.assertEqual(code, 0, err)
                self.assertEqual(next(l for l in out.splitlines() if l.startswith("home-focus")), expected, out)

    def test_at_names_the_targets_when_there_is_none_such(self):
        with tempfile.TemporaryDirectory() as work:
            code, out, err = orvasim(REPO, "explain", SAMPLE, "--at", "Nope", "--state", os.path.join(work, "s"),
                                     "Orvalink", "Notes", "Page1")
            self.assertEqual(code, 2)
            self.assertIn("NotesList, NotesNew", err)


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as handle:
        data = handle.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, header = 8, b"", None
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
    depth, colour, interlace = header[8], header[9], header[12]
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    channels = 3 if colour == 2 else 4
    raw, stride, rows, previous = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


LIVE, PASSED, TAP, FEEDBACK = (0, 200, 255), (150, 150, 150), (255, 60, 60), (255, 220, 0)


class PicturesTest(unittest.TestCase):
    """draw: the pixels where the tap's own rules put things."""

    def draw(self, work, profile, panel, page, *extra):
        output = os.path.join(work, f"{panel}-{page}.png")
        code, out, err = orvasim(work, "draw", profile, panel, page, "-o", output,
                                 "--state", os.path.join(work, "state"), *extra)
        self.assertEqual(code, 0, out + err)
        width, height, rows = read_png(output)
        return rows

    def profile(self, work, overlay=None):
        profile = os.path.join(work, "profile")
        shutil.copytree(BASE, profile)
        if overlay:
            shutil.copytree(os.path.join(HERE, "pictures", overlay), profile, dirs_exist_ok=True)
        return profile

    def test_titanium_outline_picture_cells_and_tap(self):
        with tempfile.TemporaryDirectory() as work:
            profile = self.profile(work)
            rows = self.draw(work, profile, "Desk", "Page1", "--at", "Pad:D")
            self.assertEqual(len(rows), 800 + 34)
            # Mail: layout 10,20 100x100, moved down 800/2 - 140/2 = 330.
            for x, y in ((10, 400), (11, 400), (109, 400), (60, 350), (60, 449)):
                self.assertEqual(rows[y][x], LIVE, (x, y))
            self.assertNotEqual(rows[400][9], LIVE)
            self.assertEqual(rows[420][60], (70, 120, 200))  # its picture, stretched over it
            # Pad: 200,20 120x100 in 2x2 cells of 60x50; entries A, B, CD.
            a, b, c, d = rows[390][210], rows[390][270], rows[440][210], rows[440][270]
            self.assertEqual(c, d)
            self.assertEqual(len({a, b, c}), 3)
            for x, y in ((230, 375), (290, 375), (230, 425)):  # a letter at each cell's centre
                window = [rows[y + dy][x + dx] for dy in range(-6, 7) for dx in range(-6, 7)]
                self.assertTrue(any(min(p) > 230 for p in window), (x, y))
            # The tap at D's centre and the feedback of entry CD: cells C and D.
            self.assertEqual(rows[425][290], TAP)
            self.assertEqual(rows[420][290], TAP)
            self.assertEqual(rows[425][200], FEEDBACK)
            self.assertEqual(rows[449][260], FEEDBACK)
            self.assertNotEqual(rows[375][200], FEEDBACK)

    def test_not_titanium_takes_the_panel_offset_and_no_shift(self):
        with tempfile.TemporaryDirectory() as work:
            profile = self.profile(work, "bronze")
            rows = self.draw(work, profile, "Desk", "Page1")
            # [Offsets] Desk_480x800=300: Mail at 10,320 - 110,420.
            self.assertEqual(rows[370][10], LIVE)
            self.assertEqual(rows[320][60], LIVE)
            self.assertEqual(rows[419][60], LIVE)
            self.assertNotEqual(rows[318][60], LIVE)
            # The pad at 200,320 - 320,420: cells A and B tinted apart, C and D (one entry) alike.
            self.assertNotEqual(rows[345][290], rows[345][210])
            self.assertEqual(rows[405][290], rows[405][210])

    def test_a_bmp_picture_and_a_missing_one(self):
        with tempfile.TemporaryDirectory() as work:
            profile = self.profile(work, "bmp")
            os.remove(os.path.join(profile, "fs", "Program Files", "Orvalink", "skin", "face.png"))
            rows = self.draw(work, profile, "Desk", "Page1")
            self.assertEqual(rows[420][60], (220, 180, 40))  # Mail's BMP, stretched over it
            rows = self.draw(work, profile, "Clock", "Page1")
            self.assertEqual(rows[400][240], (90, 90, 90))   # Face's picture is missing: the grey box

    def test_sample_device_pages_live_and_passed_over(self):
        expected = {
            ("Notes", "Page1"): {(10, 350, 450): LIVE, (120, 350, 450): LIVE},
            ("Notes", "Page2"): {(10, 350, 450): LIVE, (120, 350, 450): PASSED},
            ("Weather", "Page1"): {(0, 330, 470): LIVE, (240, 350, 440): LIVE},
            ("Weather", "Page2"): {(0, 330, 470): LIVE, (240, 350, 440): PASSED},
            ("Weather", "Page3"): {(0, 330, 470): LIVE, (240, 350, 440): PASSED},
        }
        with tempfile.TemporaryDirectory() as work:
            for (panel, page), edges in expected.items():
                rows = self.draw(work, SAMPLE, panel, page)
                for (x, top, bottom), colour in edges.items():
                    column = [rows[y][x] for y in range(top + 20, bottom - 20)]
                    other = PASSED if colour == LIVE else LIVE
                    self.assertIn(colour, column, f"{panel} {page} x={x}")
                    self.assertNotIn(other, column, f"{panel} {page} x={x}")

    def test_a_picture_declaring_too_many_pixels_is_a_box_not_decoded(self):
        with tempfile.TemporaryDirectory() as work:
            profile = self.profile(work)
            header = b"IHDR" + (20000).to_bytes(4, "big") * 2 + bytes([8, 2, 0, 0, 0])
            chunk = lambda body: (len(body) - 4).to_bytes(4, "big") + body + zlib.crc32(body).to_bytes(4, "big")
            with open(os.path.join(profile, "fs", "Program Files", "Orvalink", "skin", "mail.png"), "wb") as out:
                out.write(b"\x89PNG\r\n\x1a\n" + chunk(header) + chunk(b"IDAT" + zlib.compress(b"\0" * 64))
                          + chunk(b"IEND"))
            output = os.path.join(work, "p.png")
            code, out, err = orvasim(work, "draw", "profile", "Desk", "Page1", "-o", output,
                                     "--state", os.path.join(work, "state"))
            self.assertEqual(code, 0, err)
            self.assertIn('profile/fs/Program Files/Orvalink/skin/mail.png: warning: the picture of hotspot "Mail" is '
                          'too large (20000x20000, at most 8192 a side): drawn as a labelled box', out)
            self.assertEqual(read_png(output)[2][420][60], (90, 90, 90))

    def test_the_live_winner_is_on_top_and_labels_stay_inside(self):
        with tempfile.TemporaryDirectory() as work:
            profile = self.profile(work)
            layout = os.path.join(profile, LAYOUT)
            with open(layout, encoding="utf-8") as handle:
                text = handle.read()
            # "Over" comes first in the cache but has no image value: passed over.
            text = text.replace('<Image ID="Pad"', '<Image ID="Over" Left="30" Top="40" Width="40" Height="40" />\n'
                                '      <Image ID="RightEdgeWithALongName" Left="470" Top="100" Width="10" '
                                'Height="20" />\n      <Image ID="Pad"')
            with open(layout, "w", encoding="utf-8") as handle:
                handle.write(text)
            rows = self.draw(work, profile, "Desk", "Page1")
            self.assertEqual(rows[371][33], (70, 120, 200))  # Mail's picture over Over's dashed outline
            label = [rows[y][x] for y in range(433, 447) for x in range(380, 470)]
            self.assertTrue(any(min(p) > 230 for p in label))

    def test_svg(self):
        with tempfile.TemporaryDirectory() as work:
            output = os.path.join(work, "page.svg")
            code, out, err = orvasim(work, "draw", SAMPLE, "Notes", "Page1", "--svg", "-o", output,
                                     "--state", os.path.join(work, "state"))
            self.assertEqual(code, 0, err)
            with open(output, encoding="utf-8") as handle:
                self.assertIn("<svg", handle.read(2000))


class RecordTest(unittest.TestCase):
    """record writes a scenario that passes when run again unchanged."""

    RUNS = [
        ["--stylus", "50,400", "Orvalink", "Notes", "Page1"],        # a launch: backslashes in both texts
        ["--stylus", "300,417", "Orvalink", "Weather", "Page1"],     # a grid cell: #GOTO Page1 Notes
        ["--stylus", "5,5", "Orvalink", "Notes", "Page2"],           # beside every hotspot
        ["Orvalink", "#GOTO", "Page2", "Weather"],                   # a page move from the command line
    ]

    def test_recorded_scenarios_pass_again(self):
        with tempfile.TemporaryDirectory() as work:
            files = []
            for k, words in enumerate(self.RUNS):
                code, out, err = orvasim(REPO, "record", SAMPLE, "--state", os.path.join(work, "s"), *words)
                self.assertEqual(code, 0, err)
                self.assertIn(f"run {' '.join(words[2:] if words[0] == '--stylus' else words)}\n", out)
                files.append(os.path.join(work, f"run{k}.scn"))
                with open(files[-1], "w", encoding="utf-8") as handle:
                    handle.write(out)
            with open(files[0], encoding="utf-8") as handle:
                self.assertIn('expect launch "\\\\Windows\\\\pword.exe" "\\\\My Documents\\\\Notes\\\\new.pwi"\n',
                              handle.read())
            done = subprocess.run([sys.executable, os.path.join(REPO, "tests", "harness", "run-sim-scenarios"),
                                   "--build", BUILD, "--state", os.path.join(work, "runs")] + files,
                                  capture_output=True, text=True, timeout=300)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn(f"sim scenarios: {len(files)} passed, 0 failed", done.stdout)


class WatchTest(unittest.TestCase):
    """watch sees a saved file and prints the new finding; Ctrl-C ends it."""

    def read_until(self, process, text, seconds):
        """The lines watch printed up to the first holding text. Reads the
        pipe's bytes itself: a buffered reader would keep lines that select
        then no longer sees."""
        seen, deadline = [], time.monotonic() + seconds
        pending = getattr(process, "pending", b"")
        while time.monotonic() < deadline:
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                seen.append(line.decode("utf-8", errors="replace") + "\n")
                if text in seen[-1]:
                    process.pending = pending
                    return seen
            if select.select([process.stdout], [], [], 0.2)[0]:
                chunk = os.read(process.stdout.fileno(), 65536)
                if not chunk:
                    break
                pending += chunk
        self.fail(f"no line with {text!r} within {seconds}s; watch printed:\n" + "".join(seen))

    def test_scenarios_run_on_the_watched_profile_and_name_their_mistakes(self):
        with tempfile.TemporaryDirectory() as work:
            profile = os.path.join(work, "profile")
            shutil.copytree(BASE, profile)
            scenarios = os.path.join(work, "scn")
            os.makedirs(scenarios)
            # Recorded from tests/authoring/base: its device line names that profile, not the watched copy.
            code, out, err = orvasim(work, "record", BASE, "--stylus", "60,400", "--state", os.path.join(work, "r"),
                                     "Orvalink", "Desk", "Page1")
            self.assertEqual(code, 0, err)
            with open(os.path.join(scenarios, "mail.scn"), "w", encoding="utf-8") as handle:
                handle.write(out)
            with open(os.path.join(scenarios, "broken.scn"), "w", encoding="utf-8") as handle:
                handle.write("title broken\ndevice tests/authoring/base\nstylus 60\nrun Orvalink Desk Page1\n")
            process = subprocess.Popen([sys.executable, ORVASIM, "watch", "--build", BUILD, "profile", "scn",
                                        "--state", os.path.join(work, "state")], cwd=work, stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT)
            try:
                lines = self.read_until(process, "(watching profile, scn: 1 findings", 60)
                self.assertIn("ok   scn/mail.scn\n", lines)
                self.assertIn("+ scn/broken.scn:3: error: expected 2 whole numbers, got '60'\n", lines)
                definitions = os.path.join(profile, "fs", "Program Files", "Orvalink", "Desk.orv")
                with open(definitions, encoding="utf-8") as handle:
                    text = handle.read()
                with open(definitions, "w", encoding="utf-8") as handle:
                    handle.write(text.replace("-service SMS", "-service MMS"))
                lines = self.read_until(process, "FAIL scn/mail.scn now fails", 60)
                self.assertIn('launches: expected launch "\\\\Windows\\\\tmail.exe" "-service SMS"; observed '
                              'launch "\\\\Windows\\\\tmail.exe" "-service MMS"', lines[-1])
                process.send_signal(signal.SIGINT)
                self.read_until(process, "(watch ended)", 30)
            finally:
                if process.poll() is None:
                    process.kill()
                process.wait()

    def test_an_edit_shows_the_new_finding_and_ctrl_c_ends_it(self):
        with tempfile.TemporaryDirectory() as work:
            profile = os.path.join(work, "profile")
            shutil.copytree(BASE, profile)
            process = subprocess.Popen([sys.executable, ORVASIM, "watch", "--build", BUILD, "profile", "--state",
                                        os.path.join(work, "state")], cwd=work, stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT)
            try:
                self.read_until(process, "(watching profile: 0 findings", 60)
                definitions = os.path.join(profile, "fs", "Program Files", "Orvalink", "Desk.orv")
                with open(definitions, encoding="utf-8") as handle:
                    text = handle.read()
                with open(definitions, "w", encoding="utf-8") as handle:
                    handle.write(text.replace("Mail=#GOTO Page1", "Mial=#GOTO Page1"))
                lines = self.read_until(process, '"Mial" in [Page2] names no hotspot', 60)
                self.assertTrue(any(line.startswith("+ profile/fs/Program Files/Orvalink/Desk.orv:8: warning:")
                                    for line in lines), "".join(lines))
                process.send_signal(signal.SIGINT)
                self.read_until(process, "(watch ended)", 30)
                self.assertEqual(process.wait(timeout=30), 0)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=BUILD)
    args, rest = parser.parse_known_args()
    BUILD = os.path.abspath(args.build)
    unittest.main(argv=[sys.argv[0]] + rest)
