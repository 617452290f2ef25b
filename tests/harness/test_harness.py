"""Tests of the harness itself: the device's files through orva-device (the
.reg corpus shared with the C++ tests), the scenario parser, the compared
form of both devices, and the checker."""

import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checker  # noqa: E402
import devicestate  # noqa: E402
import explain_compare  # noqa: E402
import layout_differential  # noqa: E402
import refresh_checks  # noqa: E402
import reg_differential  # noqa: E402
import regdump  # noqa: E402
import scenario  # noqa: E402
import suite  # noqa: E402
import tracefmt  # noqa: E402
import wine_session  # noqa: E402

CORPUS = os.path.join(devicestate.REPO, "tests", "fixtures", "regfiles")
HEAD = "Windows Registry Editor Version 5.00\r\n\r\n"


def tool_or_skip(test):
    try:
        devicestate.tool_path()
    except devicestate.ToolError as error:
        test.skipTest(str(error))


def make_state_folder(root, registry=None):
    """A minimal state folder for orva-device."""
    profile, state = os.path.join(root, "profile"), os.path.join(root, "state")
    os.makedirs(profile)
    with open(os.path.join(profile, "device.ini"), "w") as handle:
        handle.write("[Screen]\r\nwidth=480\r\nHeight=800\r\n\r\n[Other]\r\nx=1\r\n")
    if registry is not None:
        with open(os.path.join(profile, "registry.reg"), "wb") as handle:
            handle.write(registry)
    devicestate.make_state(profile, state)
    return state


class RegistryThroughTheDeviceTest(unittest.TestCase):
    def setUp(self):
        tool_or_skip(self)

    def test_corpus_reads_as_the_cpp_tests_expect(self):
        names = sorted(f[:-4] for f in os.listdir(CORPUS) if f.endswith(".reg"))
        self.assertTrue(names)
        for name in names:
            with self.subTest(name=name):
                with open(os.path.join(CORPUS, name + ".expect"), encoding="utf-8") as handle:
                    expected = handle.read()
                path = os.path.join(CORPUS, name + ".reg")
                if expected.startswith("refused "):
                    with self.assertRaises(devicestate.ToolError) as caught:
                        devicestate.tool("dump-file", path, "HKCU\\Software\\OrvaDiff")
                    self.assertIn(f"{path}:{expected.split()[1]}:", str(caught.exception))
                else:
                    self.assertEqual(devicestate.tool("dump-file", path, "HKCU\\Software\\OrvaDiff").decode(),
                                     expected)

    def test_values_set_and_deleted_as_the_device_does(self):
        with tempfile.TemporaryDirectory() as root:
            state = make_state_folder(root)  # no registry.reg: an empty registry
            devicestate.set_value(state, "HKLM\\Software\\Microsoft\\CHome", "CPRFile", "sz", 'Lay\\out "x"')
            devicestate.set_value(state, "HKLM\\Software\\Microsoft\\CHome", None, "dword", 230)
            devicestate.set_value(state, "HKCU\\Software\\Qor", "Blob", "hex", "hex(2):25,00,00,00")
            devicestate.set_value(state, "HKCU\\Software\\Qor\\Sub\\Deeper", "x", "sz", "a\nb")
            devicestate.delete_registry(state, "HKCU\\Software\\Qor\\Sub\\Deeper")
            registry = devicestate.read_registry(state)
            self.assertEqual(registry.get("HKEY_LOCAL_MACHINE\\software\\microsoft\\chome", "cprfile"),
                             regdump.Value("CPRFile", 1, 'Lay\\out "x"\0'.encode("utf-16-le")))
            self.assertEqual(registry.get("HKLM\\Software\\Microsoft\\CHome", None).data, b"\xe6\0\0\0")
            self.assertEqual(registry.get("HKCU\\Software\\Qor", "blob"), regdump.Value("Blob", 2, b"%\0\0\0"))
            self.assertTrue(registry.key_exists("HKCU\\Software\\Qor\\Sub"))
            self.assertFalse(registry.key_exists("HKCU\\Software\\Qor\\Sub\\Deeper"))
            devicestate.delete_registry(state, "HKCU\\Software\\Qor", "Blob")
            self.assertIsNone(devicestate.read_registry(state).get("HKCU\\Software\\Qor", "Blob"))
            with self.assertRaises(devicestate.ToolError):
                devicestate.set_value(state, "HKCU\\Software\\a\nb", "x", "sz", "1")

    def test_the_import_for_wine_is_what_the_device_reads(self):
        profile = ("REGEDIT4\r\n\r\n; c\r\n[HKEY_CURRENT_USER\\Software\\OrvaDiff]\r\n"
                   '""="d"\r\n"x"=hex(2):41,00\r\n"h"=hex:01,\\\r\n; c\r\n  02,\r\n').encode("latin-1")
        with tempfile.TemporaryDirectory() as root:
            state = make_state_folder(root, profile)
            export = os.path.join(root, "setup.reg")
            devicestate.tool("reg-export", state, export)
            with open(export, "rb") as handle:
                self.assertTrue(handle.read().startswith(b"\xff\xfe" + HEAD.encode("utf-16-le")))
            keys = "HKCU\\Software\\OrvaDiff"
            self.assertEqual(devicestate.tool("dump-file", export, keys), devicestate.tool("reg-dump", state, keys))
            self.assertEqual(devicestate.read_registry(state).get(keys, None).data, "d\0".encode("utf-16-le"))

    def test_a_profile_the_device_refuses_is_not_imported(self):
        for profile, line in ((HEAD + "[HKCU\\Software\\Qor]\r\n", 3),
                              (HEAD + "[HKEY_CURRENT_USER\\Q]\r\n\"a\"=\"C:\\x\"\r\n", 4)):
            with self.subTest(profile=profile), tempfile.TemporaryDirectory() as root:
                state = make_state_folder(root, profile.encode())
                with self.assertRaises(devicestate.ToolError) as caught:
                    devicestate.tool("reg-export", state, os.path.join(root, "setup.reg"))
                self.assertIn(f"registry.reg:{line}: ", str(caught.exception))
                self.assertFalse(os.path.exists(os.path.join(root, "setup.reg")))


def parse_scenario(text):
    with tempfile.NamedTemporaryFile("w", suffix=".scn", delete=False) as handle:
        handle.write(text)
    try:
        return scenario.load(handle.name)
    finally:
        os.remove(handle.name)


class ScenarioTest(unittest.TestCase):
    def test_directives(self):
        scn = parse_scenario(
            'title t\ndevice examples/sample-device\nscreen 800 480\nstylus 5 -3\n'
            'reg HKLM\\Software\\Microsoft\\CHome\\My Panel "Pages" = "Page1;Page2"\n'
            'reg HKCU\\Software\\Qor @ = dword:0x10\n'
            'reg-delete HKLM\\Software\\X\n'
            'file \\Windows\\a b.txt = "x\\r\\n"\n'
            'run Orvalink  #GOTO "a  b"  \n'
            'expect message-box   "Missing parameters !"  "#GOTO Error"\n'
            'expect-no-reg HKLM\\Software\\Microsoft\\CHome\\Notes "OrvalinkPage"\n'
            'expect-no-reg HKLM\\Software\\Y\n')
        self.assertEqual((scn.screen, scn.stylus), ((800, 480), (5, -3)))
        self.assertEqual(scn.setup[0], ("reg", "HKLM\\Software\\Microsoft\\CHome\\My Panel",
                                        "Pages", "sz", "Page1;Page2"))
        self.assertEqual(scn.setup[1][2:], (None, "dword", 16))
        self.assertEqual(scn.setup[2], ("reg-delete", "HKLM\\Software\\X", False))
        self.assertEqual(scn.setup[3], ("file", "\\Windows\\a b.txt", b"x\r\n"))
        self.assertEqual(scn.runs, [("Orvalink", ' #GOTO "a  b"  ')])
        self.assertEqual(scn.expect, ['message-box "Missing parameters !" "#GOTO Error"'])
        self.assertEqual([name for _, name in scn.expect_no_reg], ["OrvalinkPage", False])

    def test_errors_name_the_line(self):
        for text, line in (("device d\nrun Orvalink\nbogus x\n", 3),
                           ("device d\nrun Orvalink\nexpect reg-write x\n", 3),
                           ("device d\nreg HKLM\\A \"v\" = dword:99999999999\nrun Orvalink\n", 2),
                           ("device d\nstylus 1\nrun Orvalink\n", 2)):
            with self.subTest(text=text), self.assertRaises(scenario.ScenarioError) as caught:
                parse_scenario(text)
            self.assertIn(f":{line}:", str(caught.exception))


    def test_an_included_setup_stands_where_it_is_named(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "panels.setup"), "w") as handle:
                handle.write('# shared\nreg HKLM\\A "Pages" = "Page1"\nsetting HomeScreen Panel Notes\n')
            with open(os.path.join(folder, "bad.setup"), "w") as handle:
                handle.write('reg HKLM\\A "P" = "x"\nexpect repaint host erase=1\n')
            scn_path = os.path.join(folder, "a.scn")
            with open(scn_path, "w") as handle:
                handle.write('device d\nreg HKLM\\B "x" = "1"\ninclude panels.setup\nstylus 1 2\nrun Orvalink\n')
            scn = scenario.load(scn_path)
            self.assertEqual(scn.setup, [("reg", "HKLM\\B", "x", "sz", "1"), ("reg", "HKLM\\A", "Pages", "sz", "Page1"),
                                         ("setting", "HomeScreen", "Panel", "Notes")])
            self.assertEqual(scn.stylus, (1, 2))
            for name, where in (("bad.setup", "bad.setup:2:"), ("missing.setup", "a.scn:2:")):
                with open(scn_path, "w") as handle:
                    handle.write(f"device d\ninclude {name}\nrun Orvalink\n")
                with self.subTest(name=name), self.assertRaises(scenario.ScenarioError) as caught:
                    scenario.load(scn_path)
                self.assertIn(where, str(caught.exception))


class ComparedFormTest(unittest.TestCase):
    def test_sim_trace(self):
        trace = ['run Orvalink "Notes Page1"', 'reg-write HKCU\\Software\\Qor "Orvalink" REG_DWORD 230',
                 'message-box "a \\"b\\"" "c" 0', 'send host WM_KEYDOWN VK_DOWN 0',
                 'invalidate host all erase=0', 'draw-edge host 1,2,3,4 edge=0x4 flags=0xf',
                 'invalidate host 1,2,3,4 erase=1', 'invalidate other all erase=0',
                 'shell-execute "open" "tmail.exe" "-service SMS" show=0 mask=0x0 size=native']
        self.assertEqual(tracefmt.sim_compared(trace), [
            'message-box "a \\"b\\"" "c"', 'send host WM_KEYDOWN VK_DOWN 0',
            'repaint host erase=1', 'repaint other erase=0',
            'launch "\\\\Windows\\\\tmail.exe" "-service SMS"'])

    def test_wine_logs(self):
        events = ['message-box "Missing parameters !" "Orvalink Error"', 'repaint host erase=1',
                  'repaint host erase=0', 'home-focus "Notes" "Page1"']
        launches = ['launched "C:\\\\windows\\\\pword.exe" "\\"\\\\Windows\\\\pword.exe\\" \\\\My Documents\\\\a.txt"',
                    'launched "C:\\\\windows\\\\tmail.exe" "\\"C:\\\\windows\\\\tmail.exe\\""']
        self.assertEqual(tracefmt.wine_compared(events, launches), [
            'message-box "Missing parameters !" "Orvalink Error"', 'repaint host erase=1',
            'launch "\\\\Windows\\\\pword.exe" "\\\\My Documents\\\\a.txt"',
            'launch "\\\\windows\\\\tmail.exe" ""'])


    def test_the_desktop_window_and_a_refused_launch(self):
        # What the desktop window receives is compared on neither device; a
        # launch the shell refused is its shell-error line, on both.
        trace = ['send #desktop WM_KEYDOWN VK_LEFT 0', 'invalidate #desktop all erase=1',
                 'shell-execute "open" "\\\\Windows\\\\x.exe" "" show=0 mask=0x0 size=native',
                 'shell-error "\\\\Windows\\\\x.exe" not-found', 'invalidate host all erase=0']
        self.assertEqual(tracefmt.sim_compared(trace), ['shell-error not-found', 'repaint host erase=0'])
        events = ['message-box "File not found.\\r\\n" "Error"', 'repaint host erase=0']
        self.assertEqual(tracefmt.wine_compared(events, []), ['shell-error not-found', 'repaint host erase=0'])
        other = ['message-box "File not found." "Orvalink Error"']
        self.assertEqual(tracefmt.wine_compared(other, []), ['message-box "File not found." "Orvalink Error"'])


class WineExceptionTest(unittest.TestCase):
    def test_a_named_exception_runs_on_the_simulated_device_only(self):
        scn = parse_scenario('device d\nwine-exception dos-device-name\nrun Orvalink CON.x Page1\n')
        self.assertEqual((scn.runs_on("sim"), scn.runs_on("wine")), (True, False))
        with self.assertRaises(scenario.ScenarioError):
            parse_scenario('device d\nwine-exception no-such-reason\nrun Orvalink a\n')


class CheckerTest(unittest.TestCase):
    def observed(self, compared, registry=None, files=None):
        doc = registry or regdump.Registry()
        return checker.Observed([0], compared, [], doc.get, doc.key_exists,
                                lambda path: (files or {}).get(path))

    def test_launches_compare_apart_and_without_case(self):
        scn = parse_scenario('device d\nrun Orvalink x\nexpect repaint host erase=0\n'
                             'expect launch "\\\\Windows\\\\pword.exe" ""\n')
        seen = ['launch "\\\\WINDOWS\\\\PWORD.EXE" ""', 'repaint host erase=0']
        self.assertEqual(checker.check(scn, self.observed(seen), "wine"), [])

    def test_mismatch_shows_both_sequences(self):
        scn = parse_scenario('device d\nrun Orvalink x\nexit 0\nexpect send host WM_KEYDOWN VK_DOWN 0\n'
                             'expect send host WM_KEYUP VK_DOWN 0\n'
                             'expect-reg HKCU\\Software\\Qor "Orvalink" = dword:230\n'
                             'expect-file \\a.dat = "ab"\n')
        observed = self.observed(['send host WM_KEYDOWN VK_UP 0', 'send host WM_KEYUP VK_DOWN 0'],
                                 files={"\\a.dat": b"ac"})
        observed.exit_codes = [None]
        failures = checker.check(scn, observed, "sim")
        self.assertEqual(len(failures), 4)
        self.assertIn("exit code None", failures[0])
        self.assertIn("! send host WM_KEYDOWN VK_DOWN 0 | send host WM_KEYDOWN VK_UP 0", failures[1])
        self.assertIn("  send host WM_KEYUP VK_DOWN 0   | send host WM_KEYUP VK_DOWN 0", failures[1])
        self.assertIn("found missing", failures[2])
        self.assertIn("differs at byte 1", failures[3])


class NumberTest(unittest.TestCase):
    def test_decimal_or_hex_after_0x(self):
        for text, value in (("230", 230), ("0xe6", 230), ("0XE6", 230), ("007", 7)):
            with self.subTest(text=text):
                self.assertEqual(tracefmt.number(text), value)
        for text in ("", "x1", "0x", "1.5", "-1", "0b1", "12a"):
            with self.subTest(text=text), self.assertRaises(ValueError):
                tracefmt.number(text)


class WholeTraceTest(unittest.TestCase):
    """sim-trace is the whole trace of the runs in order; sim-expect per kind."""

    SCENARIO = ('device d\nrun TovianRefresh\nsim-trace send * WM_HIBERNATE 0 0\nsim-trace sleep 600\n'
                'sim-expect sleep 600\n')

    def failures(self, trace):
        observed = checker.Observed([0], [], trace, regdump.Registry().get,
                                    regdump.Registry().key_exists, lambda path: None)
        return checker.check(parse_scenario(self.SCENARIO), observed, "sim")

    def test_order_and_every_line_count(self):
        self.assertEqual(self.failures(['run TovianRefresh ""', 'send * WM_HIBERNATE 0 0', 'sleep 600',
                                        'exit TovianRefresh 0']), [])
        for trace in (['sleep 600', 'send * WM_HIBERNATE 0 0'],
                      ['send * WM_HIBERNATE 0 0', 'sleep 600', 'cursor wait']):
            with self.subTest(trace=trace):
                failures = self.failures(trace)
                self.assertEqual(len(failures), 1)
                self.assertIn("the whole trace (sim-trace)", failures[0])
                self.assertIn("!", failures[0])


class RefreshChecksTest(unittest.TestCase):
    """The refresh checks read what the one parser read, numbers in any form."""

    TRACE = ['run TovianRefresh ""', 'reg-write HKLM\\SOFTWARE\\Microsoft\\Today\\Items\\"Windows-Standard"'
             ' "Enabled" REG_DWORD 0', 'sleep 600', 'send * WM_HIBERNATE 0 0', 'sleep 150',
             'send * WM_WININICHANGE 242 0', 'exit TovianRefresh 0']

    def comparisons(self, value, checks):
        scn = parse_scenario(
            'device d\n'
            'reg HKLM\\SOFTWARE\\Microsoft\\Today\\Items\\"Windows-Standard" "Enabled" = ' + value + '\n'
            'run TovianRefresh\nexpect send * WM_HIBERNATE 0 0\n' + checks +
            'expect send * WM_WININICHANGE 242 0\nexpect-enabled 0\n')
        observed = checker.Observed([0], [], self.TRACE, None, None, None)
        return refresh_checks.check(scn, observed, "sim")

    def test_enabled_follows_the_writes_from_the_scenario_value(self):
        for value in ("dword:5", "dword:0x5", "hex:05,00,00,00"):
            with self.subTest(value=value):
                self.assertEqual(checker.report(self.comparisons(value, "expect-enabled 0\n")), [])

    def test_mismatches_are_rows_of_the_one_printer(self):
        failures = checker.report(self.comparisons("dword:0x5", "expect-enabled 5\nexpect-gap-at-least 0x100\n"))
        self.assertEqual(len(failures), 1)
        rows = failures[0].splitlines()
        self.assertEqual(rows[0], 'broadcast times and "Enabled":')
        self.assertTrue(rows[2].startswith("  ! line 5, broadcast 1"), rows[2])
        self.assertTrue(rows[2].endswith('| "Enabled" 0'), rows[2])
        self.assertIn("at least 0x100 ms", rows[3])
        self.assertTrue(rows[3].endswith("150.0 ms after it"), rows[3])
        self.assertTrue(rows[4].startswith("    line 8, broadcast 2"), rows[4])

    def test_a_check_must_follow_a_broadcast(self):
        scn = parse_scenario('device d\nrun TovianRefresh\nexpect-enabled 0\n')
        found = refresh_checks.check(scn, checker.Observed([0], [], self.TRACE, None, None, None), "sim")
        self.assertEqual(found, ["line 3: expect-enabled must follow an `expect send` line"])
class ExplanationTest(unittest.TestCase):
    TRACE = ['run Orvalink "Notes Page1"', 'explain "start: a"', 'reg-write HKCU\\Q "O" REG_DWORD 1',
             'explain "tap: \\"Mail\\" b"', 'explain "tap: c"', 'exit Orvalink 0']

    def test_expected_lines_in_order_with_others_between(self):
        cases = ((['start: a', 'tap: c'], True), (['tap: "Mail" b'], True), ([], True),
                 (['tap: c', 'start: a'], False), (['tap: d'], False), (['start: a', 'start: a'], False))
        for texts, passes in cases:
            scn = parse_scenario("device d\nrun Orvalink x\n" +
                                 "".join(f"expect-explain {tracefmt.quote(t)}\n" for t in texts))
            with self.subTest(texts=texts):
                failures = checker.check_explanation(scn, self.TRACE)
                self.assertEqual(failures == [], passes, failures)
                if not passes:
                    self.assertIn('start: a', failures[0])  # the observed lines are shown

    def test_other_checks_ignore_explanation_lines(self):
        scn = parse_scenario("device d\nrun Orvalink x\nsim-expect reg-write HKCU\\Q \"O\" REG_DWORD 1\n"
                             "sim-trace reg-write HKCU\\Q \"O\" REG_DWORD 1\n")
        self.assertEqual(checker.check_sim_kinds(scn, self.TRACE), [])
        self.assertEqual(checker.check_sim_trace(scn, self.TRACE), [])
        self.assertEqual(tracefmt.sim_compared(self.TRACE), [])

    def test_on_and_off_compare_effects_and_files(self):
        with tempfile.TemporaryDirectory() as off, tempfile.TemporaryDirectory() as on:
            for folder in (off, on):
                with open(os.path.join(folder, "registry.reg"), "wb") as handle:
                    handle.write(b"reg")
                with open(os.path.join(folder, "device.ini"), "wb") as handle:
                    handle.write(folder.encode())  # differs, and is no effect
            quiet = [l for l in self.TRACE if not l.startswith("explain")]
            temporary = ['file-write "\\a.dat.0123456789abcdef0123.tmp"']
            other_temporary = ['file-write "\\a.dat.fedcba98765432100000.tmp"']
            self.assertEqual(explain_compare.differences(quiet + temporary, off, self.TRACE + other_temporary,
                                                         on, explained_second=True), [])
            changed = self.TRACE[:-1] + ['cursor wait', self.TRACE[-1]]
            failures = explain_compare.differences(quiet, off, changed, on, explained_second=True)
            self.assertEqual(len(failures), 1)
            self.assertIn("| cursor wait", failures[0])
            self.assertIn("wrote no explain line",
                          explain_compare.differences(quiet, off, quiet, on, explained_second=True)[0])
            with open(os.path.join(on, "registry.reg"), "wb") as handle:
                handle.write(b"other")
            self.assertEqual(explain_compare.differences(quiet, off, self.TRACE, on, explained_second=True),
                             ["registry.reg: differs between the runs with explanation on and off"])


class RegistryCheckTest(unittest.TestCase):
    DUMP = ('key "HKCU\\\\Software\\\\Qor"\nvalue "Orvalink" 4 e6000000\nvalue "" 1 61000000\n'
            'value "Bin" 2 25000000\nkey "HKCU\\\\Software\\\\Qor\\\\Sub"\n')

    def check(self, lines):
        scn = parse_scenario("device d\nrun Orvalink x\n" + lines)
        registry = regdump.Registry.parse(self.DUMP)
        return checker.check(scn, checker.Observed([0], [], [], registry.get, registry.key_exists,
                                                   lambda path: None), "sim")

    def test_values_compare_by_type_and_bytes(self):
        self.assertEqual(self.check('expect-reg HKCU\\Software\\QOR "orvalink" = dword:0xe6\n'
                                    'expect-reg HKEY_CURRENT_USER\\Software\\Qor @ = "a"\n'
                                    'expect-reg HKCU\\Software\\Qor "Bin" = hex(2):25,00,00,00\n'
                                    'expect-no-reg HKCU\\Software\\Qor "Other"\n'
                                    'expect-no-reg HKCU\\Software\\Nowhere\n'), [])
        failures = self.check('expect-reg HKCU\\Software\\Qor "Orvalink" = "230"\n'
                              'expect-reg HKCU\\Software\\Qor "Bin" = hex:25,00,00,00\n'
                              'expect-no-reg HKCU\\Software\\Qor\\sub\n'
                              'expect-no-reg HKCU\\Software\\Qor @\n')
        self.assertEqual(failures, [
            'registry HKCU\\Software\\Qor "Orvalink": expected "230", found dword:230',
            'registry HKCU\\Software\\Qor "Bin": expected hex:25,00,00,00, found hex(2):25,00,00,00',
            'registry HKCU\\Software\\Qor\\sub: expected no such key, found it',
            'registry HKCU\\Software\\Qor @: expected no value, found "a"'])


class DeviceStateTest(unittest.TestCase):
    def test_paths_ignore_case_and_stay_inside(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "windows"))
            self.assertEqual(devicestate.map_device_path(root, "\\Windows\\A.cpr"),
                             os.path.join(root, "windows", "A.cpr"))
            with self.assertRaises(ValueError):
                devicestate.map_device_path(root, "\\Windows\\..\\..\\etc")

    def test_settings_replace_the_first_entry_or_add(self):
        tool_or_skip(self)
        with tempfile.TemporaryDirectory() as root:
            ini = os.path.join(make_state_folder(root), "device.ini")
            devicestate.write_setting(ini, "screen", "Width", "800")
            devicestate.write_setting(ini, "Screen", "Depth", "16")
            devicestate.write_setting(ini, "Stylus", "X", "5")
            settings = devicestate.read_settings(ini)
            self.assertEqual(settings["screen"], [("Width", "800"), ("Height", "800"), ("Depth", "16")])
            self.assertEqual(devicestate.setting(settings, "STYLUS", "x"), "5")
            with open(ini, "rb") as handle:
                self.assertIn(b"[Other]\r\nx=1\r\n", handle.read())

    def test_device_paths_map_into_fs_as_the_device_maps_them(self):
        tool_or_skip(self)
        with tempfile.TemporaryDirectory() as root:
            state = make_state_folder(root)
            os.makedirs(os.path.join(state, "fs", "windows"))
            self.assertEqual(devicestate.state_path(state, "\\Windows\\A.cpr"),
                             os.path.join(os.path.realpath(state), "fs", "windows", "A.cpr"))

    def test_a_state_folder_is_a_copy_with_its_marker(self):
        with tempfile.TemporaryDirectory() as root:
            profile, state = os.path.join(root, "p"), os.path.join(root, "s")
            os.makedirs(profile)
            with open(os.path.join(profile, "device.ini"), "w") as handle:
                handle.write("[Screen]\n")
            devicestate.make_state(profile, state)
            self.assertTrue(os.path.exists(os.path.join(state, devicestate.MARKER)))
            self.assertFalse(os.path.exists(os.path.join(profile, devicestate.MARKER)))
            with self.assertRaises(ValueError):  # never replaces what is not a state folder
                devicestate.make_state(state, profile)


def pe_file(folder, name, machine, at=0x80, signature=b"PE\0\0"):
    """A file with just the headers that tell a Windows program's word size."""
    data = bytearray(0x100)
    data[:2] = b"MZ"
    data[0x3C:0x40] = at.to_bytes(4, "little")
    data[at:at + 4] = signature
    data[at + 4:at + 6] = machine.to_bytes(2, "little")
    path = os.path.join(folder, name)
    with open(path, "wb") as handle:
        handle.write(data)
    return path


class WineViewTest(unittest.TestCase):
    """The registry view of the programs under test comes from their files."""

    def test_word_size_from_the_pe_header(self):
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(wine_session.pe_bits(pe_file(folder, "a.exe", 0x8664)), 64)
            self.assertEqual(wine_session.pe_bits(pe_file(folder, "b.exe", 0x14C, at=0xC0)), 32)
            for name, machine, signature in (("arm.exe", 0x1C0, b"PE\0\0"), ("ne.exe", 0x14C, b"NE\0\0")):
                with self.subTest(name=name), self.assertRaises(wine_session.WineError):
                    wine_session.pe_bits(pe_file(folder, name, machine, signature=signature))
            with open(os.path.join(folder, "text.exe"), "wb") as handle:
                handle.write(b"#!/bin/sh\n")
            with self.assertRaises(wine_session.WineError):
                wine_session.pe_bits(os.path.join(folder, "text.exe"))

    def test_the_view_follows_the_helpers(self):
        for machine, view in ((0x8664, "/reg:64"), (0x14C, "/reg:32")):
            with self.subTest(view=view), tempfile.TemporaryDirectory() as helpers:
                pe_file(helpers, "exact_launcher.exe", machine)
                session = wine_session.WineSession(os.path.join(helpers, "work"), helpers)
                self.assertEqual(session.view, view)


class XvfbTest(unittest.TestCase):
    @unittest.skipIf(shutil.which("Xvfb") is None, "needs Xvfb")
    def test_runs_started_at_once_get_displays_of_their_own(self):
        started, errors = [], []

        def start():
            try:
                started.append(wine_session.Xvfb(64, 64))
            except wine_session.WineError as error:
                errors.append(error)

        threads = [threading.Thread(target=start) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        try:
            self.assertEqual(errors, [])
            self.assertEqual(len({x.display for x in started}), 4, [x.display for x in started])
            self.assertEqual([x.process.poll() for x in started], [None] * 4)
        finally:
            for xvfb in started:
                xvfb.stop()


class KeptPrefixTest(unittest.TestCase):
    """wine-exec's kept prefix is made anew when Wine or the word size changed:
    a prefix made before 32-bit Wine was installed fails for every program."""

    def test_made_with_this_wine_and_word_size(self):
        original = wine_session.wine_setup
        wine_session.wine_setup = lambda: "wine-8.0 with-wine32"
        try:
            with tempfile.TemporaryDirectory() as folder:
                prefix = os.path.join(folder, "wineprefix")
                session = wine_session.SharedSession(prefix, 64)
                self.assertFalse(session.made_with_this_wine())  # nothing there yet
                os.makedirs(prefix)
                open(os.path.join(prefix, "system.reg"), "w").close()
                for marker, same in (("wine-8.0 with-wine32 win64\n", True), ("wine-8.0 win64\n", False),
                                     ("wine-8.0 with-wine32 win32\n", False)):
                    with open(prefix + ".setup", "w") as handle:
                        handle.write(marker)
                    with self.subTest(marker=marker):
                        self.assertEqual(session.made_with_this_wine(), same)
                os.remove(os.path.join(prefix, "system.reg"))
                self.assertFalse(session.made_with_this_wine())
        finally:
            wine_session.wine_setup = original


    def test_the_watchdog_takes_the_locks_in_the_order_of_a_run(self):
        # A run holds <prefix>.lock while it waits for <prefix>.busy: an idle
        # watchdog must not take busy before the lock, or the two wait for
        # each other for ever.
        with tempfile.TemporaryDirectory() as folder:
            session = wine_session.SharedSession(os.path.join(folder, "wineprefix"), 64, idle=0)
            os.makedirs(session.session)
            session._write("last-use", "")
            os.utime(session._file("last-use"), (0, 0))
            held = session.lock(wine_session.fcntl.LOCK_EX)
            watchdog = threading.Thread(target=session.watch, daemon=True)
            watchdog.start()
            try:
                time.sleep(4)  # the watchdog looks every 3 s
                busy = session.lock(wine_session.fcntl.LOCK_SH, "busy", wait=False)
                self.assertIsNotNone(busy, "the watchdog holds busy while it waits for the lock")
                busy.close()
            finally:
                held.close()
            watchdog.join(10)
            self.assertFalse(watchdog.is_alive())
            self.assertFalse(os.path.isdir(session.session))  # it ended the idle session

class FlakyTest(unittest.TestCase):
    """Under Wine a failing test runs once more; one that then passes counts
    as passed and is named as flaky."""

    def test_scenarios_that_pass_when_run_again_are_named(self):
        with tempfile.TemporaryDirectory() as folder:
            for name in ("once", "steady", "broken"):
                with open(os.path.join(folder, name + ".scn"), "w") as handle:
                    handle.write(f"title {name}\ndevice d\nrun Orvalink x\n")
            runs = []

            def run_one(scn):
                runs.append(scn.title)
                fails = scn.title == "broken" or (scn.title == "once" and runs.count("once") == 1)
                return checker.Observed([1 if fails else 0], [], None, None, None, None)

            for retry, closing in ((True, "wine scenarios: 2 passed, 1 failed"),
                                   (False, "wine scenarios: 1 passed, 2 failed")):
                runs.clear()
                out = io.StringIO()
                with self.subTest(retry=retry), contextlib.redirect_stdout(out):
                    code = suite.run_suite("wine", [folder], run_one, retry=retry)
                lines = out.getvalue().splitlines()
                self.assertEqual((code, lines[-1]), (1, closing))
                flaky = [line for line in lines if line.startswith("flaky: ")]
                self.assertEqual(flaky, ["flaky: " + os.path.relpath(os.path.join(folder, "once.scn"), suite.REPO)]
                                 if retry else [])
                self.assertEqual(runs.count("broken"), 2 if retry else 1)

    @unittest.skipIf(shutil.which("cmake") is None, "needs cmake and ctest")
    def test_ctest_failures_that_pass_when_run_again_are_named(self):
        with tempfile.TemporaryDirectory() as folder:
            seen = os.path.join(folder, "seen")
            with open(os.path.join(folder, "CMakeLists.txt"), "w") as handle:
                handle.write("cmake_minimum_required(VERSION 3.20)\nproject(f NONE)\nenable_testing()\n"
                             "add_test(NAME steady COMMAND true)\n"
                             f'add_test(NAME once COMMAND sh -c "[ -e {seen} ] || {{ touch {seen}; echo x.cpp:3: Failure; exit 1; }}")\n'
                             "add_test(NAME broken COMMAND false)\n")
            build = os.path.join(folder, "b")
            subprocess.run(["cmake", "-S", folder, "-B", build], check=True, capture_output=True)
            done = subprocess.run([os.path.join(os.path.dirname(__file__), "wine-ctest"), build],
                                  capture_output=True, text=True)
            lines = done.stdout.splitlines()
            self.assertEqual(done.returncode, 1)
            self.assertEqual([line for line in lines if line.startswith("flaky: ")], ["flaky: once (Failed: x.cpp:3: Failure)"])
            self.assertEqual(lines[-1], "ctest: 2 passed, 1 failed")

    def test_registry_files_regedit_could_not_run_on_are_imported_again(self):
        files = [("steady", "a.reg"), ("once", "b.reg"), ("broken", "c.reg")]
        calls = []

        def fake_import(_build, batch, _folder):
            calls.append([label for label, _ in batch])
            first = len(calls) == 1
            return [regdump.Registry.parse("") if label == "steady" or (label == "once" and not first)
                    else "regedit did not start (error 5)" for label, _ in batch]

        out = io.StringIO()
        with mock.patch.object(reg_differential, "import_with_regedit", fake_import), \
                tempfile.TemporaryDirectory() as folder, contextlib.redirect_stdout(out):
            dumps = reg_differential.import_with_retry("build", files, folder)
        self.assertEqual(calls, [["steady", "once", "broken"], ["once", "broken"]])
        self.assertEqual(out.getvalue().splitlines(), ["flaky: once"])
        self.assertEqual([isinstance(d, str) for d in dumps], [False, False, True])
        self.assertEqual(reg_differential.differences(None, dumps[2], {"refused-line"}),
                         ["regedit did not start (error 5)"])

    def test_the_layout_driver_under_wine_runs_once_more_when_it_fails(self):
        for failures, flaky, raises in ((0, [], False), (1, ["flaky: layout_cache_driver.exe"], False),
                                        (2, [], True)):
            driver_runs = []

            def fake_run(command, **_):
                if "--shutdown" not in command:
                    driver_runs.append(command)
                    if len(driver_runs) <= failures:
                        raise subprocess.CalledProcessError(125, command)

            out = io.StringIO()
            with self.subTest(failures=failures), mock.patch.object(layout_differential.subprocess, "run", fake_run), \
                    contextlib.redirect_stdout(out):
                if raises:
                    with self.assertRaises(subprocess.CalledProcessError):
                        layout_differential.run_wine("build", "corpus", "result")
                else:
                    layout_differential.run_wine("build", "corpus", "result")
                self.assertEqual([line.split(" (")[0] for line in out.getvalue().splitlines()], flaky)
                self.assertEqual(len(driver_runs), min(failures + 1, 2))


if __name__ == "__main__":
    unittest.main()
