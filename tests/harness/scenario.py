"""Scenario files (.scn), the format of tests/README.md."""

import os
import re

import feedback_checks
import refresh_checks
import regdump
import tracefmt

# Checks that live with the subsystem they test: the parser hands each its
# own directives (Scenario.extensions) and the checker calls its
# check(scenario, observed, device).
CHECK_MODULES = ((refresh_checks, refresh_checks.is_refresh_directive),
                 (feedback_checks, feedback_checks.is_feedback_directive))

_REG = re.compile(r'^(?P<key>.+?)\s+(?P<name>"(?:[^"\\]|\\.)*"|@)\s*=\s*(?P<data>.+?)\s*$')
_REG_NAME = re.compile(r'^(?P<key>.+?)(?:\s+(?P<name>"(?:[^"\\]|\\.)*"|@))?\s*$')
RECORDER = "@launch-recorder"


# What a file named by "include" may hold: a device's setup, shared by
# scenarios.
INCLUDED_DIRECTIVES = ("reg", "reg-delete", "file", "file-delete", "setting")


class ScenarioError(ValueError):
    def __init__(self, path, line, what):
        self.path, self.line, self.what = path, line, what
        super().__init__(f"{path}:{line}: {what}")


class Extension:
    """A directive of a check module: its line number, word and argument, and
    how many `expect` lines came before it (what it follows)."""

    def __init__(self, line, directive, text, after_expect):
        self.line, self.directive, self.text, self.after_expect = line, directive, text, after_expect


# Behaviour of the phone that desktop Windows cannot show, by name: a
# scenario that says `wine-exception <name>` runs on the simulated device
# only, and the Wine runner names it with the reason.
WINE_EXCEPTIONS = {
    "dos-device-name": "desktop Windows takes a file name whose part before the first dot is CON, PRN, AUX, "
                       "NUL, COM1-9 or LPT1-9 for a device, so such a file is never written; the phone's file "
                       "system has no such names and stores the file",
}


class Scenario:
    def __init__(self, path):
        self.path = path
        self.name = os.path.splitext(os.path.basename(path))[0]
        self.title = ""
        self.device = None
        self.screen = None       # (width, height)
        self.stylus = None       # (x, y)
        self.setup = []          # (directive, args...) in file order
        self.only = None         # None, "sim" or "wine"
        self.wine_exception = None  # a name of WINE_EXCEPTIONS: not run under Wine
        self.runs = []           # (program, command line)
        self.exit_code = 0
        self.timeout = 10.0
        self.expect = []         # compared lines, in order
        self.sim_expect = []     # trace lines, checked per kind
        self.sim_trace = []      # the whole trace of the runs, in order
        self.expect_explain = []  # explanation texts, in order among the run's
        self.expect_reg = []     # (key, name, kind, data)
        self.expect_no_reg = []  # (key, name or False for the whole key)
        self.expect_file = []    # (device path, bytes)
        self.expect_no_file = []
        self.expect_file_line = []  # (device path, text of one of its CR LF lines)
        self.extensions = []     # Extension lines, read by a check module
        self.check_modules = []  # the modules of CHECK_MODULES this scenario uses

    def fixture(self, relative):
        return os.path.normpath(os.path.join(os.path.dirname(self.path), relative))

    def runs_on(self, device):
        if device == "wine" and self.wine_exception:
            return False
        return self.only in (None, device)


def _name(text):
    """'"Orvalink"' -> 'Orvalink'; '@' -> None (the default value)."""
    return None if text == "@" else tracefmt.unquote(text)


def _reg_data(text):
    """'"text"' -> ('sz', text); 'dword:230' or 'dword:0xe6' -> ('dword', 230);
    'hex(2):25,00' -> ('hex', 'hex(2):25,00')."""
    if text.startswith('"') and text.endswith('"') and len(text) >= 2:
        return "sz", tracefmt.unquote(text)
    if re.fullmatch(r"hex(\([0-9a-fA-F]+\))?:[0-9a-fA-F, ]*", text):
        return "hex", text.replace(" ", "")
    if text.startswith("dword:"):
        number = tracefmt.number(text[len("dword:"):])
        if number <= 0xFFFFFFFF:
            return "dword", number
    raise ValueError(f"value must be \"text\", dword:<number> or hex[(<type>)]:<bytes>, not {text!r}")


def _reg_key(text):
    return regdump.short_key(text)


class _Parser:
    def __init__(self, path):
        self.scenario = Scenario(path)
        self.line_no = 0

    def fail(self, what):
        raise ScenarioError(self.scenario.path, self.line_no, what)

    def numbers(self, text, count):
        parts = text.split()
        if len(parts) != count or not all(re.fullmatch(r"-?\d+", p) for p in parts):
            self.fail(f"expected {count} whole numbers, got {text!r}")
        return tuple(int(p) for p in parts)

    def content(self, text):
        """'< fixture' -> bytes of the fixture; '= "text"' -> the text in
        UTF-8; '< @launch-recorder' -> the marker."""
        text = text.strip()
        if text.startswith("<"):
            source = text[1:].strip()
            if source == RECORDER:
                return RECORDER
            path = self.scenario.fixture(source)
            try:
                with open(path, "rb") as handle:
                    return handle.read()
            except OSError as error:
                self.fail(f"cannot read fixture {source}: {error.strerror}")
        if text.startswith("=") and text[1:].strip().startswith('"'):
            return tracefmt.unquote(text[1:].strip()).encode("utf-8")
        self.fail("expected '< <fixture>' or '= \"<text>\"'")

    def split_path(self, text, separators):
        """'\\a b\\c.txt < x' -> ('\\a b\\c.txt', '< x')."""
        match = re.search(r"\s([" + separators + r"])\s", " " + text + " ")
        if not match:
            self.fail(f"expected a device path followed by {' or '.join(separators)}")
        at = match.start() - 1
        return text[:at].strip(), text[at:].strip()

    def line(self, raw):
        text = raw.rstrip("\r\n")
        stripped = text.strip()
        if not stripped or stripped.startswith("#"):
            return
        directive, _, rest = stripped.partition(" ")
        rest_exact = text.lstrip()[len(directive) + 1:] if " " in text.lstrip() else ""
        handler = getattr(self, "do_" + directive.replace("-", "_"), None)
        owner = next((module for module, owns in CHECK_MODULES if owns(directive)), None)
        if handler is None and owner is not None:
            self.scenario.extensions.append(
                Extension(self.line_no, directive, rest.strip(), len(self.scenario.expect)))
            if owner not in self.scenario.check_modules:
                self.scenario.check_modules.append(owner)
            return
        if handler is None:
            self.fail(f"unknown directive {directive!r}")
        try:
            handler(rest.strip(), rest_exact)
        except ValueError as error:
            if isinstance(error, ScenarioError):
                raise
            self.fail(str(error))

    # ---- directives ---------------------------------------------------------
    def do_include(self, rest, _):
        """The setup lines of a shared file (a path relative to the scenario),
        read as if they stood here."""
        path = self.scenario.fixture(rest)
        try:
            with open(path, "r", encoding="utf-8") as handle:
                lines = handle.read().splitlines()
        except OSError as error:
            self.fail(f"cannot read {rest}: {error.strerror}")
        outer = self.line_no
        for number, raw in enumerate(lines, 1):
            stripped = raw.strip()
            if stripped and not stripped.startswith("#") and stripped.partition(" ")[0] not in INCLUDED_DIRECTIVES:
                raise ScenarioError(path, number, "an included file holds only " + ", ".join(INCLUDED_DIRECTIVES) +
                                    " lines")
            self.line_no = number
            try:
                self.line(raw)
            except ScenarioError as error:
                raise ScenarioError(path, number, error.what) from None
        self.line_no = outer

    def do_title(self, rest, _):
        self.scenario.title = rest

    def do_device(self, rest, _):
        self.scenario.device = rest

    def do_screen(self, rest, _):
        self.scenario.screen = self.numbers(rest, 2)

    def do_stylus(self, rest, _):
        self.scenario.stylus = self.numbers(rest, 2)

    def do_reg(self, rest, _):
        match = _REG.match(rest)
        if not match:
            self.fail('expected: reg <key> "<name>" = "<text>" | dword:<number>')
        kind, data = _reg_data(match.group("data"))
        self.scenario.setup.append(("reg", _reg_key(match.group("key")), _name(match.group("name")), kind, data))

    def do_reg_delete(self, rest, _):
        match = _REG_NAME.match(rest)
        name = match.group("name")
        self.scenario.setup.append(("reg-delete", _reg_key(match.group("key")),
                                    False if name is None else _name(name)))

    def do_file(self, rest, _):
        path, source = self.split_path(rest, "<=")
        self.scenario.setup.append(("file", path, self.content(source)))

    def do_file_delete(self, rest, _):
        self.scenario.setup.append(("file-delete", rest))

    def do_setting(self, rest, _):
        parts = rest.split(None, 2)
        if len(parts) < 2:
            self.fail("expected: setting <section> <key> <value>")
        self.scenario.setup.append(("setting", parts[0], parts[1], parts[2] if len(parts) > 2 else ""))

    def do_only(self, rest, _):
        if rest not in ("sim", "wine"):
            self.fail("expected: only sim | only wine")
        self.scenario.only = rest

    def do_wine_exception(self, rest, _):
        if rest not in WINE_EXCEPTIONS:
            self.fail("expected: wine-exception " + " | ".join(sorted(WINE_EXCEPTIONS)))
        self.scenario.wine_exception = rest

    def do_run(self, rest, exact):
        program, _, _ = rest.partition(" ")
        if not program:
            self.fail("expected: run <program> <command line>")
        exact = exact.lstrip()
        command_line = exact[len(program) + 1:]
        self.scenario.runs.append((program, command_line))

    def do_exit(self, rest, _):
        self.scenario.exit_code = self.numbers(rest, 1)[0]

    def do_timeout(self, rest, _):
        self.scenario.timeout = float(self.numbers(rest, 1)[0])

    def do_expect(self, rest, _):
        line = tracefmt.canonical(rest)
        if tracefmt.kind(line) not in tracefmt.COMPARED_KINDS:
            self.fail(f"expect takes the compared kinds {', '.join(tracefmt.COMPARED_KINDS)};"
                      " use sim-expect for the others")
        self.scenario.expect.append(line)

    def do_sim_expect(self, rest, _):
        self.scenario.sim_expect.append(tracefmt.canonical(rest))

    def do_sim_trace(self, rest, _):
        self.scenario.sim_trace.append(tracefmt.canonical(rest))

    def do_expect_explain(self, rest, _):
        if not (rest.startswith('"') and rest.endswith('"') and len(rest) >= 2):
            self.fail('expected: expect-explain "<text>"')
        self.scenario.expect_explain.append(tracefmt.unquote(rest))

    def do_expect_reg(self, rest, _):
        match = _REG.match(rest)
        if not match:
            self.fail('expected: expect-reg <key> "<name>" = "<text>" | dword:<number>')
        kind, data = _reg_data(match.group("data"))
        self.scenario.expect_reg.append((_reg_key(match.group("key")), _name(match.group("name")), kind, data))

    def do_expect_no_reg(self, rest, _):
        match = _REG_NAME.match(rest)
        name = match.group("name")
        self.scenario.expect_no_reg.append((_reg_key(match.group("key")),
                                            False if name is None else _name(name)))

    def do_expect_file(self, rest, _):
        path, source = self.split_path(rest, "=")
        source = source[1:].strip()
        content = self.content('= ' + source if source.startswith('"') else '< ' + source)
        if content == RECORDER:
            self.fail("expect-file compares bytes; @launch-recorder is only for file")
        self.scenario.expect_file.append((path, content))

    def do_expect_file_line(self, rest, _):
        path, source = self.split_path(rest, "=")
        text = source[1:].strip()
        if not (text.startswith('"') and text.endswith('"') and len(text) >= 2):
            self.fail('expected: expect-file-line <device path> = "<text>"')
        self.scenario.expect_file_line.append((path, tracefmt.unquote(text)))

    def do_expect_no_file(self, rest, _):
        self.scenario.expect_no_file.append(rest)


def load(path):
    parser = _Parser(path)
    with open(path, "r", encoding="utf-8") as handle:
        for parser.line_no, raw in enumerate(handle, 1):
            parser.line(raw)
    scenario = parser.scenario
    # TovianRefresh runs are checked whole by refresh_checks (timing, order).
    if any(program == "TovianRefresh" for program, _ in scenario.runs) and \
            refresh_checks not in scenario.check_modules:
        scenario.check_modules.append(refresh_checks)
    if scenario.device is None:
        raise ScenarioError(path, 0, "no device line")
    if not scenario.runs:
        raise ScenarioError(path, 0, "no run line")
    return scenario


def find(paths):
    """Scenario files named or lying below the given files and folders, sorted."""
    found = []
    for path in paths:
        if os.path.isdir(path):
            for folder, _, files in os.walk(path):
                found.extend(os.path.join(folder, f) for f in files if f.endswith(".scn"))
        else:
            found.append(path)
    return sorted(found)
