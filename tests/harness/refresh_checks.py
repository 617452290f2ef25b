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
                             simulated trace; `foreground <name>` and
                             `raised <name> shown` in the listener's log (its
                             shown owned pop-up was put on top, its hidden
                             one was not), in either order; and nothing else
                             happened

On the simulated device the time of an effect is the sum of the `sleep` lines
before it in the trace, and "Enabled" starts from the scenario's `reg` /
`reg-delete` lines and follows the trace's `reg-write` lines. Under Wine both
come from the log of tests/wine/refresh_listener.exe (format in its source),
which the runner hands over as the log "refresh".

For the runners and the checker:
  is_refresh_directive(word)            the directives above
  listener_arguments(scenario)          what to pass the listener after its
                                        log file
  check(scenario, observed, device)     -> checker.Comparison objects
  wine_effects(log_text)                -> the trace lines the listener saw
                                           (`send` and `foreground`), in order

Command line, for a look at one run:
  refresh_checks.py sim  <scenario.scn> <trace.log>
  refresh_checks.py wine <scenario.scn> <listener log>
"""

import sys

import checker
import regdump
import tracefmt

TODAY_KEY = 'HKLM\\SOFTWARE\\Microsoft\\Today\\Items\\"Windows-Standard"'
TODAY_VALUE = "Enabled"
DIRECTIVES = ("expect-gap-at-least", "expect-enabled", "expect-brought-to-front")
LOG = "refresh"


def is_refresh_directive(word):
    return word in DIRECTIVES


def _lines(scenario, directive):
    return [e for e in scenario.extensions if e.directive == directive]


INSTANCE_CLASS = "TovianRefresh_insClass"


def instance_window(scenario):
    """The name of the scenario's running instance: its device.ini [Windows]
    entry of the instance class (`setting Windows <name> <class>, ...`), as the
    simulated device has it; None without one."""
    for step in scenario.setup:
        if step[0] == "setting" and step[1].casefold() == "windows":
            if step[3].split(",")[0].strip() == INSTANCE_CLASS:
                return step[2]
    return None


def listener_arguments(scenario):
    """["instance", <name>] when the scenario's device has a running instance:
    the listener then shows that window itself, titled as the device names it,
    so that the name an expect-brought-to-front line gives is checked on both
    devices."""
    name = instance_window(scenario)
    return ["instance", name] if name is not None else []


class Effect:
    """A compared effect with its time (ms) and the "Enabled" seen then."""

    def __init__(self, line, time_ms, enabled):
        self.line = line
        self.time_ms = time_ms
        self.enabled = enabled


def _is_today_key(key):
    return regdump.short_key(key).casefold() == regdump.short_key(TODAY_KEY).casefold()


def _covers(key, path):
    """True when deleting key removes path (the key itself or a parent)."""
    key, path = regdump.short_key(key).casefold(), regdump.short_key(path).casefold()
    return key == path or path.startswith(key + "\\")


def _enabled_of(kind, data):
    """The "Enabled" number a scenario's value holds, or None (not 4 bytes of
    DWORD or binary data)."""
    if kind == "dword":
        return data
    if kind == "hex":
        type_, data = regdump.from_scenario(kind, data)
        if type_ == 3 and len(data) == 4:
            return int.from_bytes(data, "little")
    return None


def _initial_enabled(scenario):
    """"Enabled" before the run, from the scenario's registry lines.
    (known, value): known is False when the scenario leaves it to the base
    profile."""
    known, enabled = False, None
    for directive, *args in scenario.setup:
        if directive == "reg-delete":
            key, name = args
            if (name is False and _covers(key, TODAY_KEY)) or (
                    name is not False and _is_today_key(key) and (name or "").casefold() == TODAY_VALUE.casefold()):
                known, enabled = True, None
        elif directive == "reg":
            key, name, kind, data = args
            if _is_today_key(key) and (name or "").casefold() == TODAY_VALUE.casefold():
                known, enabled = True, _enabled_of(kind, data)
    return known, enabled


def sim_effects(scenario, trace):
    """The `send` effects of a simulated run, timed by its `sleep` lines."""
    known, enabled = _initial_enabled(scenario)
    write_prefix = "reg-write %s \"%s\" " % (TODAY_KEY, TODAY_VALUE)
    effects, time_ms = [], 0
    for line in trace:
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


def _sends_before(scenario, extension):
    return sum(1 for line in scenario.expect[:extension.after_expect] if tracefmt.kind(line) == "send")


def _timing_rows(scenario, effects):
    """One row per expect-enabled / expect-gap-at-least line, or texts for
    lines that follow no `expect send` line."""
    rows, problems = [], []
    for extension in scenario.extensions:
        if extension.directive not in ("expect-gap-at-least", "expect-enabled"):
            continue
        index = _sends_before(scenario, extension) - 1
        if index < 0:
            problems.append("line %d: %s must follow an `expect send` line" % (extension.line, extension.directive))
            continue
        rows.append(_timing_row(extension, index, effects))
    return rows, problems


def _timing_row(extension, index, effects):
    at = "line %d, broadcast %d" % (extension.line, index + 1)
    if index >= len(effects):
        return ("%s: %s %s" % (at, extension.directive, extension.text),
                "only %d broadcasts were seen" % len(effects), False)
    effect = effects[index]
    if extension.directive == "expect-enabled":
        wanted = None if extension.text == "none" else tracefmt.number(extension.text)
        seen = "none" if effect.enabled is None else effect.enabled
        return ('%s `%s`: "%s" %s' % (at, effect.line, TODAY_VALUE, extension.text),
                '"%s" %s' % (TODAY_VALUE, seen), effect.enabled == wanted)
    expected = "%s: the next broadcast at least %s ms after `%s`" % (at, extension.text, effect.line)
    if index + 1 >= len(effects):
        return expected, "no broadcast after it", False
    gap = effects[index + 1].time_ms - effect.time_ms
    return expected, "`%s` %.1f ms after it" % (effects[index + 1].line, gap), gap >= tracefmt.number(extension.text)


def _front_comparisons(scenario, seen, expected_lines, quiet):
    """The window came to the front (the lines expected_lines(name) gives,
    in any order), and nothing but the lines in quiet happened besides."""
    comparisons = []
    for extension in _lines(scenario, "expect-brought-to-front"):
        others = []
        for line in seen:
            if line.split(" ")[0] not in quiet and line not in others:
                others.append(line)
        comparisons.append(checker.Comparison(
            "line %d: brought to the front, and nothing else" % extension.line,
            sorted(expected_lines(extension.text)), sorted(others)))
    return comparisons


def check(scenario, observed, device):
    if device == "sim":
        trace = [line.rstrip("\r") for line in observed.trace or []]
        effects = sim_effects(scenario, trace)
        fronts = _front_comparisons(scenario, trace, lambda name: ["foreground %s owned=1" % name],
                                    ("run", "exit", "init-extra-controls"))
    else:
        log_text = observed.logs.get(LOG, "")
        effects = _wine_timed_sends(log_text)
        fronts = _front_comparisons(scenario, wine_effects(log_text),
                                    lambda name: ["foreground %s" % name, "raised %s shown" % name], ())
    rows, problems = _timing_rows(scenario, effects)
    timing = [checker.Comparison("broadcast times and \"Enabled\"", rows=rows)] if rows else []
    return problems + timing + fronts


def main(argv):
    if len(argv) != 4 or argv[1] not in ("sim", "wine"):
        sys.stderr.write(__doc__)
        return 2
    import scenario as scenario_format  # the parser names this module among its checks
    scn = scenario_format.load(argv[2])
    with open(argv[3], encoding="utf-8") as log:
        text = log.read()
    observed = checker.Observed([], [], text.splitlines(), None, None, None, logs={LOG: text})
    failures = checker.report(check(scn, observed, argv[1]))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
