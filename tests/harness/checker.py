"""One checker for both devices: what a scenario expects against what a run
showed. Every mismatch is a text; sequences are printed side by side.

The check modules of CHECK_MODULES (scenario.py) get the parsed scenario and
what the run showed, and return Comparison objects (or plain texts for a
scenario they cannot check); the checker prints every one that differs with
the same side-by-side printer as its own sequences."""

import difflib

import regdump
import tracefmt


class Observed:
    """What one device saw. registry(key, name) gives a regdump.Value or
    None; key_exists(key) a bool; read_file(device path) bytes or None."""

    def __init__(self, exit_codes, compared, trace, registry, key_exists, read_file, notes=(),
                 logs=None):
        self.exit_codes = exit_codes
        self.compared = compared
        self.trace = trace          # raw trace lines; None where the device has none
        self.logs = dict(logs or {})  # helper logs under Wine, by name
        self.registry = registry
        self.key_exists = key_exists
        self.read_file = read_file
        self.notes = list(notes)    # problems of the run itself (time-outs, crashes)
        self.info = ""              # where to look after a failure


def side_by_side(title, expected, observed, key=lambda line: line):
    """Both sequences in two columns, aligned; '!' marks rows that differ."""
    width = max([len("expected")] + [len(line) for line in expected])
    rows = [f"{title}:", f"    {'expected'.ljust(width)} | observed"]
    matcher = difflib.SequenceMatcher(a=[key(l) for l in expected], b=[key(l) for l in observed],
                                      autojunk=False)
    for op, a1, a2, b1, b2 in matcher.get_opcodes():
        left, right = expected[a1:a2], observed[b1:b2]
        mark = "  " if op == "equal" else "! "
        for i in range(max(len(left), len(right))):
            l = left[i] if i < len(left) else ""
            r = right[i] if i < len(right) else ""
            rows.append(f"  {mark}{l.ljust(width)} | {r}")
    return "\n".join(rows)


def side_by_side_rows(title, rows):
    """Rows (expected, observed, same) of checks judged one by one, in two
    columns; '!' marks the rows that are not the same."""
    width = max([len("expected")] + [len(e) for e, _, _ in rows])
    lines = [f"{title}:", f"    {'expected'.ljust(width)} | observed"]
    lines += [f"  {'  ' if same else '! '}{e.ljust(width)} | {o}" for e, o, same in rows]
    return "\n".join(lines)


class Comparison:
    """What a check expected and what the run showed, as lines. Either two
    sequences that must be equal (compared by key), or rows judged one by
    one: Comparison(title, rows=[(expected, observed, same)])."""

    def __init__(self, title, expected=(), observed=(), key=lambda line: line, rows=None):
        self.title = title
        self.expected, self.observed, self.key = list(expected), list(observed), key
        self.rows = rows

    def differs(self):
        if self.rows is not None:
            return not all(same for _, _, same in self.rows)
        return [self.key(l) for l in self.expected] != [self.key(l) for l in self.observed]

    def text(self):
        if self.rows is not None:
            return side_by_side_rows(self.title, self.rows)
        return side_by_side(self.title, self.expected, self.observed, self.key)


def report(comparisons):
    """The texts of the comparisons that differ; texts stay as they are."""
    return [c if isinstance(c, str) else c.text() for c in comparisons
            if isinstance(c, str) or c.differs()]


def _compare_sequence(title, expected, observed, key=lambda line: line):
    return report([Comparison(title, expected, observed, key)])


def check_effects(scenario, observed):
    """The compared lines: all but `launch` in one order, the launches (which
    run on their own once the shell has them) in their own order."""
    failures = []
    for title, pick in (("effects", lambda l: tracefmt.kind(l) != "launch"),
                        ("launches", lambda l: tracefmt.kind(l) == "launch")):
        expected = [l for l in scenario.expect if pick(l)]
        seen = [l for l in observed.compared if pick(l)]
        failures += _compare_sequence(title, expected, seen, tracefmt.compare_key)
    return failures


def run_lines(trace):
    """The trace lines of the runs without their `run`, `exit` and `explain`
    lines."""
    return [tracefmt.canonical(l) for l in trace if tracefmt.kind(l) not in ("run", "exit", "explain")]


def check_sim_trace(scenario, trace):
    """sim-trace: the whole trace of the runs, in order."""
    if not scenario.sim_trace:
        return []
    return _compare_sequence("the whole trace (sim-trace)", scenario.sim_trace, run_lines(trace))


def check_sim_kinds(scenario, trace):
    """sim-expect: for each kind named, all trace lines of that kind."""
    failures = []
    kinds = []
    for line in scenario.sim_expect:
        if tracefmt.kind(line) not in kinds:
            kinds.append(tracefmt.kind(line))
    for kind in kinds:
        expected = [l for l in scenario.sim_expect if tracefmt.kind(l) == kind]
        seen = [tracefmt.canonical(l) for l in trace if tracefmt.kind(l) == kind]
        failures += _compare_sequence(f"trace lines '{kind}'", expected, seen)
    return failures


def explanation_lines(trace):
    """The texts of the trace's explain lines, in order."""
    return [tracefmt.unquote(line[len("explain "):].strip()) for line in trace
            if tracefmt.kind(line) == "explain"]


def check_explanation(scenario, trace):
    """expect-explain: each text is one of the run's explanation lines, in
    this order; other explanation lines may come between them."""
    if not scenario.expect_explain:
        return []
    seen = explanation_lines(trace)
    at = 0
    for text in scenario.expect_explain:
        while at < len(seen) and seen[at] != text:
            at += 1
        if at == len(seen):
            return [side_by_side("explanation lines (expected ones in this order, others between them)",
                                 scenario.expect_explain, seen)]
        at += 1
    return []


def _describe(value):
    return "missing" if value is None else regdump.describe(value.type, value.data)


def check_registry(scenario, observed):
    failures = []
    for key, name, kind, data in scenario.expect_reg:
        value = observed.registry(key, name)
        label = "@" if name is None else tracefmt.quote(name)
        type_, wanted = regdump.from_scenario(kind, data)
        if value is None or value.type != type_ or value.data != wanted:
            failures.append(f"registry {key} {label}: expected {regdump.describe(type_, wanted)}, "
                            f"found {_describe(value)}")
    for key, name in scenario.expect_no_reg:
        if name is False:
            if observed.key_exists(key):
                failures.append(f"registry {key}: expected no such key, found it")
            continue
        value = observed.registry(key, name)
        if value is not None:
            label = "@" if name is None else tracefmt.quote(name)
            failures.append(f"registry {key} {label}: expected no value, found {_describe(value)}")
    return failures


def _preview(data):
    text = data[:120].decode("utf-8", errors="replace")
    return tracefmt.quote(text) + ("..." if len(data) > 120 else "") + f" ({len(data)} bytes)"


def check_files(scenario, observed):
    failures = []
    for path, content in scenario.expect_file:
        found = observed.read_file(path)
        if found is None:
            failures.append(f"file {path}: expected {_preview(content)}, found no file")
        elif found != content:
            at = next((i for i, (a, b) in enumerate(zip(found, content)) if a != b), min(len(found), len(content)))
            failures.append(f"file {path}: differs at byte {at}\n    expected {_preview(content)}\n"
                            f"    found    {_preview(found)}")
    for path, text in scenario.expect_file_line:
        found = observed.read_file(path)
        lines = found.decode("utf-8", errors="replace").split("\r\n") if found is not None else []
        if text not in lines:
            shown = "\n".join("    " + tracefmt.quote(line) for line in lines[:40])
            failures.append(f"file {path}: expected the line {tracefmt.quote(text)}, "
                            + (f"found these:\n{shown}" if found is not None else "found no file"))
    for path in scenario.expect_no_file:
        if observed.read_file(path) is not None:
            failures.append(f"file {path}: expected no file, found one")
    return failures


def check(scenario, observed, device):
    failures = list(observed.notes)
    for i, code in enumerate(observed.exit_codes):
        if code != scenario.exit_code:
            program = scenario.runs[i][0] if i < len(scenario.runs) else "?"
            failures.append(f"run {i + 1} ({program}): exit code {code}, expected {scenario.exit_code}")
    failures += check_effects(scenario, observed)
    if device == "sim" and observed.trace is not None:
        failures += check_sim_kinds(scenario, observed.trace)
        failures += check_sim_trace(scenario, observed.trace)
        failures += check_explanation(scenario, observed.trace)
    for module in scenario.check_modules:
        failures += report(module.check(scenario, observed, device))
    failures += check_registry(scenario, observed)
    failures += check_files(scenario, observed)
    return failures
