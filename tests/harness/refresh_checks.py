"""Checks of TovianRefresh's scenarios beyond the sequence of compared lines:
the time between two broadcasts and the Today item's "Enabled" value at the
moment of a broadcast (which shows where the registry writes fall between
the broadcasts).

Directives (tests/scenarios/refresh/*.scn). These two are placed right after
an `expect send ...` line:

  expect-gap-at-least <ms>   the next `expect send` effect comes at least
                             <ms> milliseconds after this one
  expect-enabled <n|none>    "Enabled" under the Today item's key when this
                             effect happened; none: key or value missing, or
                             not 4 bytes of DWORD or binary data

and this one anywhere:

  expect-brought-to-front <window name>
                             the window (of class "TovianRefresh_insClass")
                             was brought to the foreground with its owned
                             windows: `foreground <name> owned=1` in the
                             simulated trace, `foreground <name>` in the
                             listener's log

On the simulated device the `sim-expect` lines of these scenarios are the whole
run in order (every trace line between `run` and `exit`), so check_sim also
checks how the writes, pauses and broadcasts interleave.

On the simulated device the time of an effect is the sum of the `sleep` lines
before it in the trace, and "Enabled" starts from the scenario's `reg` /
`reg-delete` lines and follows the trace's `reg-write` lines. Under Wine both
come from the log of tests/wine/refresh_listener.exe (format in its source).

For the runners:
  is_refresh_directive(word)            the directives above
  listener_arguments(scenario_text)     what to pass the listener after its
                                        log file
  check_sim(scenario_text, trace_text)  -> list of failure texts
  check_wine(scenario_text, log_text)   -> list of failure texts
  wine_effects(log_text)                -> the trace lines the listener saw
                                           (`send` and `foreground`), in order

Command line, for a look at one run:
  refresh_checks.py sim  <scenario.scn> <trace.log>
  refresh_checks.py wine <scenario.scn> <listener log>
"""

import sys

TODAY_KEY = 'HKLM\\SOFTWARE\\Microsoft\\Today\\Items\\"Windows-Standard"'
TODAY_VALUE = "Enabled"
DIRECTIVES = ("expect-gap-at-least", "expect-enabled", "expect-brought-to-front")


def is_refresh_directive(word):
    return word in DIRECTIVES


def _front_windows(scenario_text):
    return [(number, rest) for number, word, rest in _directive_lines(scenario_text)
            if word == "expect-brought-to-front"]


def listener_arguments(scenario_text):
    """["instance", <name>] when the scenario expects a running instance to be
    brought to the front: the listener then shows that window itself."""
    windows = _front_windows(scenario_text)
    return ["instance", windows[0][1]] if windows else []


class Effect:
    """A compared effect with its time (ms) and the "Enabled" seen then."""

    def __init__(self, line, time_ms, enabled):
        self.line = line
        self.time_ms = time_ms
        self.enabled = enabled


def _directive_lines(scenario_text):
    for number, raw in enumerate(scenario_text.splitlines(), 1):
        line = raw.strip()
        if line and not line.startswith("#"):
            word, _, rest = line.partition(" ")
            yield number, word, rest.strip()


def _expected_checks(scenario_text):
    """(checks, failures): checks are (line number, directive, argument,
    index of the `expect send` line it follows)."""
    checks, failures = [], []
    sends = 0
    for number, word, rest in _directive_lines(scenario_text):
        if word == "expect" and rest.startswith("send "):
            sends += 1
        elif word in ("expect-gap-at-least", "expect-enabled"):
            if sends == 0:
                failures.append("line %d: %s must follow an `expect send` line" % (number, word))
            else:
                checks.append((number, word, rest, sends - 1))
    return checks, failures


def _same_key(a, b):
    return a.lower() == b.lower()


def _covers(key, path):
    """True when deleting key removes path (the key itself or a parent)."""
    return _same_key(key, path) or path.lower().startswith(key.lower() + "\\")


def _enabled_from_reg_value(value):
    """The "Enabled" number a `reg` value form holds, or None."""
    value = value.strip()
    if value.startswith("dword:"):
        return int(value[len("dword:"):], 10)
    if value.startswith("hex:"):
        data = [int(b, 16) for b in value[len("hex:"):].replace(" ", "").split(",") if b]
        if len(data) == 4:
            return data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24
    return None


def _initial_enabled(scenario_text):
    """"Enabled" before the run, from the scenario's registry lines.
    (known, value): known is False when the scenario leaves it to the base
    profile."""
    known, enabled = False, None
    for _, word, rest in _directive_lines(scenario_text):
        if word == "reg-delete" and _covers(rest, TODAY_KEY):
            known, enabled = True, None
        elif word == "reg":
            key, quote, tail = rest.partition(' "')
            name, _, value = tail.partition('"')
            if quote and _same_key(key, TODAY_KEY) and name == TODAY_VALUE:
                known, enabled = True, _enabled_from_reg_value(value.strip().lstrip("=").strip())
    return known, enabled


def sim_effects(scenario_text, trace_text):
    """The `send` effects of a simulated run, timed by its `sleep` lines."""
    known, enabled = _initial_enabled(scenario_text)
    write_prefix = "reg-write %s \"%s\" " % (TODAY_KEY, TODAY_VALUE)
    effects, time_ms = [], 0
    for line in trace_text.splitlines():
        if line.startswith("sleep "):
            time_ms += int(line.split()[1])
        elif line.lower().startswith(write_prefix.lower()):
            kind, _, number = line[len(write_prefix):].partition(" ")
            known, enabled = True, int(number) if kind == "REG_DWORD" else None
        elif line.startswith("send "):
            effects.append(Effect(line, time_ms, enabled if known else "unknown"))
    return effects


def _parse_listener_line(line):
    micros, state, effect = line.split(" ", 2)
    enabled = state[len("enabled="):]
    return effect, int(micros) / 1000.0, None if enabled == "none" else int(enabled)


def wine_effects(log_text):
    """The effects the listener logged (without its "ready" line)."""
    return [line for line, _, _ in map(_parse_listener_line, log_text.splitlines())
            if line != "ready"]


def _wine_timed_sends(log_text):
    effects = []
    for raw in log_text.splitlines():
        line, time_ms, enabled = _parse_listener_line(raw)
        if line.startswith("send "):
            effects.append(Effect(line, time_ms, enabled))
    return effects


def _check(scenario_text, effects):
    checks, failures = _expected_checks(scenario_text)
    for number, word, argument, index in checks:
        if index >= len(effects):
            failures.append("line %d: %s: only %d broadcasts were seen" % (number, word, len(effects)))
            continue
        effect = effects[index]
        if word == "expect-enabled":
            wanted = None if argument == "none" else int(argument)
            if effect.enabled != wanted:
                failures.append('line %d: "%s" at `%s` (broadcast %d) was %s, expected %s' % (
                    number, TODAY_VALUE, effect.line, index + 1,
                    "none" if effect.enabled is None else effect.enabled, argument))
        else:
            if index + 1 >= len(effects):
                failures.append("line %d: %s: no broadcast after `%s`" % (number, word, effect.line))
                continue
            gap = effects[index + 1].time_ms - effect.time_ms
            if gap < float(argument):
                failures.append("line %d: `%s` came %.1f ms after `%s` (broadcast %d), expected at least %s ms" % (
                    number, effects[index + 1].line, gap, effect.line, index + 1, argument))
    return failures


def _check_front(scenario_text, seen, suffix, quiet):
    """The window came to the front, and nothing but the lines in quiet
    happened besides."""
    failures = []
    for number, name in _front_windows(scenario_text):
        wanted = "foreground %s%s" % (name, suffix)
        if wanted not in seen:
            failures.append("line %d: `%s` was not seen" % (number, wanted))
        failures += ["line %d: nothing else should happen, but `%s` did" % (number, line)
                     for line in seen if line != wanted and line.split(" ")[0] not in quiet]
    return failures


def _check_whole_run(scenario_text, trace_text):
    expected = [" ".join(rest.split()) for _, word, rest in _directive_lines(scenario_text)
                if word == "sim-expect"]
    seen = [" ".join(line.split()) for line in trace_text.splitlines()
            if line.split(" ")[0] not in ("run", "exit")]
    if seen == expected:
        return []
    width = max([len(line) for line in expected] + [len("expected")])
    rows = ["%-*s | %s" % (width, a, b) for a, b in
            zip(expected + [""] * len(seen), seen + [""] * len(expected))
            if a or b]
    return ["the run differs from the sim-expect lines (expected | seen):"] + \
        ["  " + row for row in ["%-*s | %s" % (width, "expected", "seen")] + rows]


def check_sim(scenario_text, trace_text):
    return (_check_whole_run(scenario_text, trace_text) +
            _check(scenario_text, sim_effects(scenario_text, trace_text)) +
            _check_front(scenario_text, trace_text.splitlines(), " owned=1",
                         ("run", "exit", "init-extra-controls")))


def check_wine(scenario_text, log_text):
    return (_check(scenario_text, _wine_timed_sends(log_text)) +
            _check_front(scenario_text, wine_effects(log_text), "", ()))


def main(argv):
    if len(argv) != 4 or argv[1] not in ("sim", "wine"):
        sys.stderr.write(__doc__)
        return 2
    with open(argv[2], encoding="utf-8") as scenario, open(argv[3], encoding="utf-8") as log:
        scenario_text, log_text = scenario.read(), log.read()
    failures = (check_sim if argv[1] == "sim" else check_wine)(scenario_text, log_text)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
