#!/usr/bin/env python3
"""Tests of the install packages (tools/orvasim pack and install, orva_cab).

- The control file <name>.000 is decoded by a second reader, written here
  from the format's description and checked against a hand-made file whose
  bytes are spelled out below; orva_cab's reader must agree with it on that
  file and on the packed Weather panel.
- Round trip: the sample device's Weather panel, packed and installed on the
  sample device without it, taps, lints and passes its scenarios as on the
  sample; the panel order gains it at install and is as it was after the
  removal, with and without other panels and with the panel listed before.
- Damaged or foreign cabinets are refused with a clear message and change
  nothing on the device.
- The programs' package on a device without Orvalink: the demo's taps work.

Run: tests/cab/test_cab.py [--build build/host]"""

import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
ORVASIM = os.path.join(REPO, "tools", "orvasim")
SAMPLE = os.path.join(REPO, "examples", "sample-device")
BUILD = os.path.join(REPO, "build", "host")
sys.path.insert(0, os.path.join(REPO, "tests", "harness"))
import devicestate  # noqa: E402

HOME = "HKLM\\Software\\Microsoft\\CHome"

# A control file made by hand from the format's description: application
# "Demo", provider "Q", one file "ab" in %CE1%\Demo, one string value
# HKLM\Software\Demo "Name" = "x".
HAND_MADE = bytes.fromhex("".join("""
4d534345 00000000 c5000000 00000000 01000000 00000000
05000000 02000000 00000000 00000000 00000000 00000000
0300 0100 0100 0100 0100 0000
6b000000 8b000000 95000000 a4000000 b2000000 c5000000
6400 0500  6900 0200  0000 0000  0000 0000
44656d6f00  5100
0100 0600 2543453125 00   0200 0500 44656d6f00   0300 0900 536f66747761726500
0100 0600 0100 0200 0000
0100 0100 0100 00000000 0300 616200
0100 0300 0000 0600 0300 0200 0000
0100 0100 0000 00000000 0700 4e616d6500 7800
""".split()))
# Offsets in it: header 0-99, names 100-106, strings 107, directories 139,
# files 149, hives 164, values 178, links (none) 197; length 197 (0xc5).


def decode(data):
    """The second reader: the control file as plain Python values."""
    u16 = lambda at: struct.unpack_from("<H", data, at)[0]  # noqa: E731
    u32 = lambda at: struct.unpack_from("<I", data, at)[0]  # noqa: E731

    def text(at, length):
        raw = data[at:at + length]
        assert raw.endswith(b"\0") and b"\0" not in raw[:-1], (at, raw)
        return raw[:-1].decode("latin-1")

    def ids(at, end):
        found = list(struct.unpack_from(f"<{(end - at) // 2}H", data, at))
        assert found[-1] == 0
        return found[:-1]

    assert data[:4] == b"MSCE" and u32(8) == len(data)
    counts = [u16(48 + 2 * i) for i in range(6)]
    offsets = [u32(60 + 4 * i) for i in range(6)]
    out = {"app": text(u16(84), u16(86)), "provider": text(u16(88), u16(90)), "processor": u32(20),
           "versions": [u32(24 + 4 * i) for i in range(6)], "counts": counts}
    strings, at = {}, offsets[0]
    for _ in range(counts[0]):
        strings[u16(at)] = text(at + 4, u16(at + 2))
        at += 4 + u16(at + 2)
    path = lambda at, end: "\\".join(strings[i] for i in ids(at, end))  # noqa: E731
    dirs, at = {}, offsets[1]
    for _ in range(counts[1]):
        dirs[u16(at)] = path(at + 4, at + 4 + u16(at + 2))
        at += 4 + u16(at + 2)
    out["files"], at = [], offsets[2]
    for _ in range(counts[2]):
        out["files"].append((u16(at), dirs[u16(at + 2)], text(at + 12, u16(at + 10)), u32(at + 6)))
        at += 12 + u16(at + 10)
    hives, at = {}, offsets[3]
    for _ in range(counts[3]):
        hives[u16(at)] = (u16(at + 2), path(at + 8, at + 8 + u16(at + 6)))
        at += 8 + u16(at + 6)
    out["values"], at = [], offsets[4]
    for _ in range(counts[4]):
        body = data[at + 12:at + 12 + u16(at + 10)]
        name, _, value = body.partition(b"\0")
        root, key = hives[u16(at + 2)]
        out["values"].append((root, key, name.decode("latin-1"), u32(at + 6), u16(at + 4), value))
        at += 12 + u16(at + 10)
    return out


def orvasim(*words):
    done = subprocess.run([sys.executable, ORVASIM, words[0], "--build", BUILD] + list(words[1:]),
                          capture_output=True, text=True, timeout=300, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout, done.stderr


def orva_cab(*words):
    return subprocess.run([os.path.join(BUILD, "tools", "cab", "orva_cab")] + list(words), capture_output=True,
                          text=True, timeout=60)


def make_cab(folder, files, output):
    """files: {cabinet name: bytes}, packed with gcab."""
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as handle:
            handle.write(data)
    subprocess.run(["gcab", "-c", "-n", output] + [os.path.join(folder, n) for n in files], check=True)
    return output


def tree(folder):
    """Every file of a folder with its bytes' digest."""
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as handle:
                found[os.path.relpath(path, folder)] = hashlib.sha256(handle.read()).hexdigest()
    return found


def order_of(state):
    dump = subprocess.run([devicestate.tool_path(), "reg-dump", state, HOME], capture_output=True,
                          check=True).stdout.decode()
    for line in dump.splitlines():
        if line.startswith('value "ExtensibilityXML" 1 '):
            raw = bytes.fromhex(line.split()[-1]).decode("utf-16-le").rstrip("\0")
            return re.search(r'"([^"]*)"', raw).group(1)
    return None


class ControlFileTest(unittest.TestCase):
    def test_second_reader_reads_the_hand_made_file(self):
        got = decode(HAND_MADE)
        self.assertEqual(got["app"], "Demo")
        self.assertEqual(got["provider"], "Q")
        self.assertEqual(got["versions"], [5, 2, 0, 0, 0, 0])
        self.assertEqual(got["files"], [(1, "%CE1%\\Demo", "ab", 0)])
        self.assertEqual(got["values"], [(3, "Software\\Demo", "Name", 0, 0, b"x\0")])

    def test_orva_cab_reads_the_hand_made_file_as_the_second_reader(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "Demo.000")
            with open(path, "wb") as handle:
                handle.write(HAND_MADE)
            done = orva_cab("read", path)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines(), [
            'application "Demo" provider "Q" processor 0 CE 5.2-0.0 builds 0-0',
            'file 1 "%CE1%\\Demo" "ab" flags 0x00000000',
            'value 3 "Software\\Demo" "Name" flags 0x00000000 macros 0 data 78 00'])

    def test_packed_panel_decodes_alike_in_both_readers(self):
        with tempfile.TemporaryDirectory() as work:
            cab = os.path.join(work, "Weather.cab")
            code, out, err = orvasim("pack", SAMPLE, "Weather", "-o", cab, "--state", os.path.join(work, "s"))
            self.assertEqual(code, 0, out + err)
            listing = subprocess.run(["cabextract", "-l", cab], capture_output=True, text=True)
            self.assertEqual(listing.returncode, 0, listing.stderr)
            self.assertRegex(listing.stdout, r"Weather\.000")
            self.assertRegex(listing.stdout, r"Weather\.001")
            unpacked = os.path.join(work, "x")
            subprocess.run(["cabextract", "-q", "-d", unpacked, cab], check=True)
            control = os.path.join(unpacked, "Weather.000")
            with open(control, "rb") as handle:
                got = decode(handle.read())
            ours = orva_cab("read", control).stdout.splitlines()
        self.assertEqual(got["app"], "Orvalink panel Weather")
        self.assertIn((1, "%CE1%\\Orvalink", "Weather.orv", 0), got["files"])
        self.assertIn((3, "Software\\Microsoft\\CHome\\Weather", "Pages", 0, 0, b"Page1;Page2;Page3\0"), got["values"])
        self.assertIn((3, "Software\\Microsoft\\CHome\\Weather\\Page2", "WeatherNow", 0, 1,
                       b"%CE1%\\Orvalink\\rain.png\0"), got["values"])
        self.assertEqual(len(ours), 1 + len(got["files"]) + len(got["values"]))
        for number, directory, name, flags in got["files"]:
            self.assertIn(f'file {number} "{directory}" "{name}" flags 0x{flags:08x}', ours)
        for root, key, name, flags, macros, data in got["values"]:
            self.assertIn(f'value {root} "{key}" "{name}" flags 0x{flags:08x} macros {macros} data '
                          + " ".join(f"{b:02x}" for b in data), ours)


class PhoneSetupDllTest(unittest.TestCase):
    """pack carries the phone build's setup DLL, with the panel's name in it."""

    DLL = os.path.join(REPO, "build", "wince", "tools", "cab", "OrvalinkSetup.dll")

    def test_packed_setup_dll(self):
        if not os.path.isfile(self.DLL):
            self.skipTest("no phone build (build/wince)")
        with tempfile.TemporaryDirectory() as work:
            cab = os.path.join(work, "Weather.cab")
            code, out, err = orvasim("pack", SAMPLE, "Weather", "-o", cab, "--state", os.path.join(work, "s"))
            self.assertEqual(code, 0, out + err)
            unpacked = os.path.join(work, "x")
            subprocess.run(["cabextract", "-q", "-d", unpacked, cab], check=True)
            with open(os.path.join(unpacked, "Weather.000"), "rb") as handle:
                self.assertEqual(decode(handle.read())["processor"], 2577)
            dll = os.path.join(unpacked, "Weather.999")
            with open(dll, "rb") as handle:
                data = handle.read()
            tag = "ORVALINK-SETUP-PANEL:".encode("utf-16-le")
            at = data.find(tag) + len(tag)
            self.assertEqual(data[at:at + 16], "Weather\0".encode("utf-16-le"))
            with open(self.DLL, "rb") as handle:
                self.assertEqual(len(handle.read()), len(data))
            # Debian's pefile (python3-pefile) reads the DLL as a phone's loader would see it.
            script = ("import pefile,sys; pe=pefile.PE(sys.argv[1]); "
                      "print(hex(pe.FILE_HEADER.Machine), pe.is_dll(), "
                      "sorted(e.name.decode() for e in pe.DIRECTORY_ENTRY_EXPORT.symbols))")
            done = subprocess.run(["/usr/bin/python3", "-c", script, dll], capture_output=True, text=True)
            if done.returncode != 0 and "No module named" in done.stderr:
                self.skipTest("python3-pefile is not installed")
            self.assertEqual(done.stdout.strip(),
                             "0x1c0 True ['Install_Exit', 'Install_Init', 'Uninstall_Exit', 'Uninstall_Init']")
            # The simulated installer finds the panel in the stamped DLL.
            profile = os.path.join(work, "without")
            devicestate.use_build(BUILD)
            devicestate.make_state(SAMPLE, profile)
            devicestate.set_value(profile, HOME, "ExtensibilityXML", "sz", '<Plugins Order="Notes" />')
            code, out, err = orvasim("install", profile, cab, "--state", os.path.join(work, "d"))
            self.assertEqual(code, 0, out + err)
            self.assertIn('setup: panel "Weather" added to the panel order', out)


class PanelRoundTripTest(unittest.TestCase):
    """Weather packed from the sample, installed where it is missing."""

    @classmethod
    def setUpClass(cls):
        devicestate.use_build(BUILD)
        cls.work = tempfile.mkdtemp(prefix="orva-cab-test-")
        cls.cab = os.path.join(cls.work, "Weather.cab")
        cls.manual_cab = os.path.join(cls.work, "WeatherManual.cab")
        code, out, err = orvasim("pack", SAMPLE, "Weather", "-o", cls.cab, "--setup-stand-in",
                                 "--state", os.path.join(cls.work, "p"))
        assert code == 0, out + err
        code, out, err = orvasim("pack", SAMPLE, "Weather", "-o", cls.manual_cab, "--no-setup",
                                 "--state", os.path.join(cls.work, "p"))
        assert code == 0, out + err

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    LAYOUT = "\\Windows\\Layout_480x800.cpr"
    LAYER = "\\Program Files\\Orvalink\\Weather-layer-Layout_480x800.xml"

    def without_weather(self, name, order, layer=True):
        """The sample device without the Weather panel, with this panel order
        (and without its layer in the layout)."""
        folder = os.path.join(self.work, name)
        devicestate.make_state(SAMPLE, folder)
        if not layer:
            layout = devicestate.state_path(folder, self.LAYOUT)
            with open(layout, encoding="utf-8") as handle:
                text = handle.read()
            with open(layout, "w", encoding="utf-8") as handle:
                handle.write(re.sub(r'  <Layer ID="WeatherExpanded">.*?\n  </Layer>\n', "", text, flags=re.S))
        devicestate.delete_registry(folder, HOME + "\\Weather")
        devicestate.set_value(folder, HOME, "ExtensibilityXML", "sz", f'<Plugins Order="{order}" Version="1" />')
        for name in ("Weather.orv", "sun.png", "keys.png", "rain.png", "snow.png"):  # the panel's own files
            os.remove(devicestate.state_path(folder, "\\Program Files\\Orvalink\\" + name))
        return folder

    def install(self, profile, state, cab, *extra):
        code, out, err = orvasim("install", profile, cab, "--state", state, *extra)
        self.assertEqual(code, 0, out + err)
        return out

    def merge_layer(self, device):
        """What the package's note asks for: its layer into the skin's layout."""
        with open(devicestate.state_path(device, self.LAYER), encoding="utf-8") as handle:
            layer = handle.read()
        layout = devicestate.state_path(device, self.LAYOUT)
        with open(layout, encoding="utf-8") as handle:
            text = handle.read()
        self.assertNotIn("WeatherExpanded", text)
        with open(layout, "w", encoding="utf-8") as handle:
            handle.write(text.replace("</Layout>", "  " + layer.replace("\r\n", "\n") + "</Layout>"))

    def test_taps_lint_and_scenarios_as_on_the_sample(self):
        profile = self.without_weather("taps-without", "Notes", layer=False)
        device = os.path.join(self.work, "taps-device")
        self.install(profile, device, self.cab)
        self.merge_layer(device)
        for page in ("Page1", "Page2", "Page3"):
            want = orvasim("taps", SAMPLE, "Weather", page, "--state", os.path.join(self.work, "t1"))
            got = orvasim("taps", device, "Weather", page, "--state", os.path.join(self.work, "t2"))
            self.assertEqual(want[0], 0, want[2])
            self.assertEqual(got[:2], want[:2], page)
        code, out, err = orvasim("lint", device, "--state", os.path.join(self.work, "t2"))
        self.assertEqual(code, 0, out + err)
        self.assertEqual([line for line in out.splitlines() if ": error:" in line or ": warning:" in line], [])
        self.assertEqual(order_of(device), "Notes;Weather")
        self.run_weather_scenarios(device)

    def run_weather_scenarios(self, device):
        folder = os.path.join(self.work, "scenarios")
        os.makedirs(folder, exist_ok=True)
        count = 0
        for root, _, names in os.walk(os.path.join(REPO, "tests", "scenarios")):
            for name in sorted(n for n in names if n.endswith(".scn")):
                with open(os.path.join(root, name), encoding="utf-8") as handle:
                    text = handle.read()
                if not re.search(r"^run .*Weather", text, re.M) or "\ndevice examples/sample-device\n" not in text:
                    continue
                count += 1
                for setup in re.findall(r"^include (\S+)$", text, re.M):  # shared fixtures beside it
                    shutil.copy(os.path.join(root, setup), os.path.join(folder, setup))
                with open(os.path.join(folder, f"{count:02d}-{name}"), "w", encoding="utf-8") as handle:
                    handle.write(text.replace("\ndevice examples/sample-device\n", f"\ndevice {device}\n"))
        self.assertGreater(count, 5)
        done = subprocess.run([sys.executable, os.path.join(REPO, "tests", "harness", "run-sim-scenarios"),
                               "--build", BUILD, folder], capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-2000:])

    def test_panel_order_at_install_and_removal(self):
        cases = [  # (order before, after install, setup DLL)
            ("Notes", "Notes;Weather", True),
            ("Clock;Notes;Mail", "Clock;Notes;Mail;Weather", True),
            ("Weather;Notes", "Weather;Notes", True),  # listed before: left listed
            ("Notes", "Notes", False),  # no setup: the manual step, nothing dropped
        ]
        for i, (before, installed, setup) in enumerate(cases):
            with self.subTest(before=before, setup=setup):
                profile = self.without_weather(f"order-{i}", before)
                device = os.path.join(self.work, f"order-device-{i}")
                cab = self.cab if setup else self.manual_cab
                self.install(profile, device, cab)
                self.assertEqual(order_of(device), installed)
                files_installed = tree(os.path.join(device, "fs"))
                self.install(profile, device, cab, "--remove")
                self.assertEqual(order_of(device), before)
                self.assertEqual(tree(os.path.join(device, "fs")), tree(os.path.join(profile, "fs")))
                self.assertNotEqual(files_installed, tree(os.path.join(device, "fs")))
                dump = subprocess.run([devicestate.tool_path(), "reg-dump", device, HOME], capture_output=True,
                                      check=True).stdout.decode()
                self.assertNotIn("CHome\\\\Weather", dump)


class PackTest(unittest.TestCase):
    """What pack refuses, and a layout of the panel alone."""

    def setUp(self):
        devicestate.use_build(BUILD)
        self.work = tempfile.mkdtemp(prefix="orva-pack-test-")
        self.addCleanup(shutil.rmtree, self.work)

    def test_lint_error_refuses_with_the_findings(self):
        profile = os.path.join(self.work, "broken")
        devicestate.make_state(SAMPLE, profile)
        weather = devicestate.state_path(profile, "\\Program Files\\Orvalink\\Weather.orv")
        with open(weather, "a", encoding="utf-8") as handle:
            handle.write("[Grid2]\ndim=0x0\n[Page3]\nWeatherKeys=[Grid2]\n")
        devicestate.set_value(profile, HOME + "\\Weather\\Page3", "WeatherKeys", "sz", "\\keys.png")
        cab = os.path.join(self.work, "Weather.cab")
        code, out, err = orvasim("pack", profile, "Weather", "-o", cab, "--state", os.path.join(self.work, "s"))
        self.assertEqual(code, 1, out + err)
        self.assertRegex(err, r"Weather\.orv:\d+: error: ")
        self.assertIn("lint finds an error", err)
        self.assertFalse(os.path.exists(cab))

    def packed_files(self, profile, panel):
        cab = os.path.join(self.work, f"{panel}.cab")
        code, out, err = orvasim("pack", profile, panel, "-o", cab, "--state", os.path.join(self.work, "s"))
        self.assertEqual(code, 0, out + err)
        unpacked = os.path.join(self.work, f"x-{panel}")
        subprocess.run(["cabextract", "-q", "-d", unpacked, cab], check=True)
        with open(os.path.join(unpacked, f"{panel}.000"), "rb") as handle:
            return [f[1:3] for f in decode(handle.read())["files"]]

    def test_pictures_are_packed_programs_are_not(self):
        profile = os.path.join(self.work, "pictures")
        devicestate.make_state(SAMPLE, profile)
        for name in ("sun.png", "new.png"):
            with open(devicestate.state_path(profile, "\\Program Files\\Orvalink\\" + name), "wb") as handle:
                handle.write(b"\x89PNG picture")
        self.assertIn(("%CE1%\\Orvalink", "sun.png"), self.packed_files(profile, "Weather"))
        notes = self.packed_files(profile, "Notes")
        self.assertIn(("%CE1%\\Orvalink", "new.png"), notes)
        # "ACTIONURLORV" names \Windows\pword.exe, and "Path" a folder: neither is the panel's.
        self.assertEqual([f for f in notes if f[1] in ("pword.exe", "Orvalink")], [])

    def test_layout_of_the_panel_alone_is_carried_and_never_overwrites(self):
        profile = os.path.join(self.work, "alone")
        devicestate.make_state(SAMPLE, profile)
        layout = devicestate.state_path(profile, "\\Windows\\Layout_480x800.cpr")
        with open(layout, encoding="utf-8") as handle:
            text = handle.read()
        text = re.sub(r'  <Layer ID="NotesExpanded">.*?\n  </Layer>\n', "", text, flags=re.S)
        with open(layout, "w", encoding="utf-8") as handle:
            handle.write(text)
        # The author's device holds this panel alone.
        devicestate.delete_registry(profile, HOME + "\\Notes")
        devicestate.set_value(profile, HOME, "ExtensibilityXML", "sz", '<Plugins Order="Weather" />')
        weather = devicestate.state_path(profile, "\\Program Files\\Orvalink\\Weather.orv")
        with open(weather, encoding="utf-8") as handle:
            text = handle.read().replace("DEF=#GOTO Page1 Notes", "DEF=#GOTO Page2")
        with open(weather, "w", encoding="utf-8") as handle:
            handle.write(text)
        cab = os.path.join(self.work, "Weather.cab")
        code, out, err = orvasim("pack", profile, "Weather", "-o", cab, "--no-setup",
                                 "--state", os.path.join(self.work, "s"))
        self.assertEqual(code, 0, out + err)
        self.assertIn("the layout holds this panel alone", out)
        unpacked = os.path.join(self.work, "x")
        subprocess.run(["cabextract", "-q", "-d", unpacked, cab], check=True)
        with open(os.path.join(unpacked, "Weather.000"), "rb") as handle:
            files = decode(handle.read())["files"]
        self.assertIn(("%CE2%", "Layout_480x800.cpr", 0x10), [f[1:] for f in files])
        # Installed on the sample, whose layout holds both panels: kept.
        device = os.path.join(self.work, "d")
        code, out, err = orvasim("install", SAMPLE, cab, "--state", device)
        self.assertEqual(code, 0, out + err)
        self.assertIn("kept \\Windows\\Layout_480x800.cpr", out)
        with open(devicestate.state_path(device, "\\Windows\\Layout_480x800.cpr"), encoding="utf-8") as handle:
            self.assertIn("NotesExpanded", handle.read())


class DamagedPackageTest(unittest.TestCase):
    """Each damage: exit 1, a message saying what is wrong, the device unchanged."""

    def variant(self, at, new):
        data = bytearray(HAND_MADE)
        data[at:at + len(new)] = new
        return bytes(data)

    def packed_weather(self, work):
        """The files of Weather's cabinet as pack writes it: {name: bytes}."""
        cab = os.path.join(work, "Weather.cab")
        code, out, err = orvasim("pack", SAMPLE, "Weather", "-o", cab, "--no-setup",
                                 "--state", os.path.join(work, "p"))
        self.assertEqual(code, 0, out + err)
        unpacked = os.path.join(work, "weather")
        subprocess.run(["cabextract", "-q", "-d", unpacked, cab], check=True)
        files = {}
        for name in os.listdir(unpacked):
            with open(os.path.join(unpacked, name), "rb") as handle:
                files[name] = handle.read()
        return files

    def test_damaged_and_foreign_cabinets(self):
        truncated = bytearray(HAND_MADE[:160])
        truncated[8:12] = struct.pack("<I", 160)
        cases = [
            ("truncated", {"Demo.000": HAND_MADE[:160], "ab.001": b"hello"},
             r"gives a length of 197 bytes, the file has 160"),
            ("truncated with its length", {"Demo.000": bytes(truncated), "ab.001": b"hello"},
             r"hive table's offset 164 lies outside the file"),
            ("two files counted", {"Demo.000": self.variant(52, b"\x02\x00"), "ab.001": b"hello"},
             r"the file table holds the id 1 twice, or 0 \(a wrong count or a damaged table\)"),
            ("two strings counted", {"Demo.000": self.variant(48, b"\x02\x00"), "ab.001": b"hello"},
             r"names string 3, which the string table does not hold"),
            ("a file named ..", {"Demo.000": self.variant(161, b".."), "ab.001": b"hello"},
             r'file 1 \("\.\."\).*not a name of a file'),
            ("a DWORD of two bytes", {"Demo.000": self.variant(184, b"\x01\x00\x01\x00"), "ab.001": b"hello"},
             r'"Name"\) is a DWORD with 2 bytes of data, not 4'),
            ("the file missing", {"Demo.000": HAND_MADE}, r"holds no file ending in \.001"),
            ("another processor", {"Demo.000": self.variant(20, b"\xa0\x0f"), "ab.001": b"hello"},
             r"for processor 4000, not this ARM device"),
            ("no control file", {"ab.001": b"hello"}, r"no <name>\.000 control file"),
            ("not a CE control file", {"Demo.000": b"MSCF" + HAND_MADE[4:], "ab.001": b"hello"},
             r'no "MSCE" header'),
            ("a name that is not 8.3", {"Demo.000": HAND_MADE, "readme.txt": b"x"},
             r"'readme\.txt', which is not a name of an install cabinet's file"),
        ]
        devicestate.use_build(BUILD)
        with tempfile.TemporaryDirectory() as work:
            # The first home-screen value of the Weather package made binary.
            weather = self.packed_weather(work)
            control = bytearray(weather["Weather.000"])
            first_value = struct.unpack_from("<I", control, 60 + 4 * 4)[0]
            struct.pack_into("<I", control, first_value + 6, 1)
            cases.append(("a home-screen value that is not a string",
                          dict(weather, **{"Weather.000": bytes(control)}),
                          r"CHome\\Weather: the home screen's values are strings, this one is not"))
            device = os.path.join(work, "device")
            devicestate.make_state(SAMPLE, device)
            before = tree(device)
            for i, (what, files, message) in enumerate(cases):
                with self.subTest(what):
                    cab = make_cab(os.path.join(work, f"c{i}"), files, os.path.join(work, f"c{i}.cab"))
                    code, out, err = orvasim("install", SAMPLE, cab, "--state", device)
                    self.assertEqual(code, 1, out + err)
                    self.assertRegex(err, message)
                    self.assertEqual(tree(device), before)
            # A cabinet cut short: gcab cannot read it.
            whole = make_cab(os.path.join(work, "whole"), {"Demo.000": HAND_MADE, "ab.001": b"hello"},
                             os.path.join(work, "whole.cab"))
            not_a_cab = os.path.join(work, "cut.cab")
            with open(whole, "rb") as source, open(not_a_cab, "wb") as handle:
                handle.write(source.read(60))
            code, out, err = orvasim("install", SAMPLE, not_a_cab, "--state", device)
            self.assertEqual(code, 1, out + err)
            self.assertRegex(err, r"cut\.cab is not a readable cabinet \(.+\); nothing was installed")
            self.assertEqual(tree(device), before)
            # The undamaged file installs; as an x86 package, with a note.
            cab = make_cab(os.path.join(work, "good"), {"Demo.000": self.variant(20, b"\xe6\x01"),
                                                        "ab.001": b"hello"}, os.path.join(work, "good.cab"))
            code, out, err = orvasim("install", SAMPLE, cab, "--state", device)
            self.assertEqual(code, 0, out + err)
            self.assertIn("an x86 package (a check build): its programs do not run on a phone", out)
            with open(devicestate.state_path(device, "\\Program Files\\Demo\\ab"), "rb") as handle:
                self.assertEqual(handle.read(), b"hello")
            with open(os.path.join(device, "registry.reg"), encoding="utf-8") as handle:
                self.assertIn('"Name"="x"', handle.read())


class ProgramPackageTest(unittest.TestCase):
    """Orvalink's package on the sample device without Orvalink: the demo's taps work."""

    DEMO = [["--stylus", "50,400", "Orvalink", "Notes", "Page1"],
            ["--again", "--stylus", "50,400", "Orvalink", "Notes", "Page1"],
            ["Orvalink", "#GOTO", "Right", "Weather", "Notes"],
            ["Orvalink"],
            ["TovianRefresh", "-fast"]]

    def traces(self, profile, state):
        out = []
        for words in self.DEMO:
            code, text, err = orvasim("run", profile, "--state", state, *words)
            lines = [re.sub(r"\.[0-9a-f]{20}\.tmp", ".<random>.tmp", line) for line in text.splitlines()]
            out.append((code, [line for line in lines if not line.startswith("(state folder")]))
        return out

    def programs_cab(self, work):
        """scripts/package's cabinet (of the phone build, or else of the
        32-bit build) when one is built, else one of stand-in files made the
        same way."""
        if any(all(os.path.isfile(os.path.join(REPO, "build", b, p))
                   for p in ("tapdispatch/Orvalink.exe", "refreshtool/TovianRefresh.exe")) for b in ("wince", "win32")):
            done = subprocess.run([os.path.join(REPO, "scripts", "package"), "-o", work], check=True,
                                  capture_output=True, text=True)
            return re.search(r"^wrote (.*\.cab)$", done.stdout, re.M).group(1)
        stage = os.path.join(work, "stage")
        os.makedirs(stage)
        exes = []
        for name in ("Orvalink.exe", "TovianRefresh.exe"):
            exes.append(os.path.join(work, name))
            with open(exes[-1], "wb") as handle:
                handle.write(b"MZ stand-in for " + name.encode())
        ini = os.path.join(SAMPLE, "fs", "Program Files", "Orvalink", "Orvalink.ini")
        done = orva_cab("programs", stage, exes[0], exes[1], ini, "--x86-check")
        self.assertEqual(done.returncode, 0, done.stderr)
        cab = os.path.join(work, "Orvalink-x86-check.cab")
        subprocess.run(["gcab", "-c", "-n", cab] + [os.path.join(stage, n) for n in sorted(os.listdir(stage))],
                       check=True)
        return cab

    def test_installed_programs_run_the_demo(self):
        devicestate.use_build(BUILD)
        with tempfile.TemporaryDirectory() as work:
            empty = os.path.join(work, "empty")
            devicestate.make_state(SAMPLE, empty)
            shutil.rmtree(devicestate.state_path(empty, "\\Program Files\\Orvalink"))
            for panel in ("Notes", "Weather"):
                devicestate.delete_registry(empty, f"{HOME}\\{panel}")
            cab = self.programs_cab(work)
            device = os.path.join(work, "device")
            code, out, err = orvasim("install", empty, cab, "--state", device)
            self.assertEqual(code, 0, out + err)
            self.assertEqual("an x86 package" in out, cab.endswith("x86-check.cab"), out)
            for panel in ("Notes", "Weather"):
                panel_cab = os.path.join(work, f"{panel}.cab")
                code, out, err = orvasim("pack", SAMPLE, panel, "-o", panel_cab, "--setup-stand-in",
                                         "--state", os.path.join(work, "p"))
                self.assertEqual(code, 0, out + err)
                code, out, err = orvasim("install", empty, panel_cab, "--state", device)
                self.assertEqual(code, 0, out + err)
            shutil.copytree(device, os.path.join(work, "installed"), ignore=shutil.ignore_patterns(".orva-state"))
            want = self.traces(SAMPLE, os.path.join(work, "s1"))
            got = self.traces(os.path.join(work, "installed"), os.path.join(work, "s2"))
            self.assertEqual(got, want)
            self.assertTrue(any(line.startswith("shell-execute") for _, lines in want for line in lines))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=BUILD)
    args, rest = parser.parse_known_args()
    BUILD = os.path.abspath(args.build)
    unittest.main(argv=[sys.argv[0]] + rest)
