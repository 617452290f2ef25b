"""Explanation on and off: a scenario run both ways must leave the same
effects. The second run toggles device.ini [Trace] Explain; the effects
compared are the trace without its explain lines, and every file of the state
folder but device.ini (the registry, the home screen's state, fs/)."""

import os
import re

import checker
import tracefmt

# The cache writer's temporary file beside the cache: a random name per run.
_TEMPORARY = re.compile(r"\.[0-9a-f]{20}\.tmp\"")
_NOT_EFFECTS = {"device.ini", "trace.log", ".orva-state"}


def effect_lines(trace):
    return [_TEMPORARY.sub('.<temporary>.tmp"', line) for line in trace if tracefmt.kind(line) != "explain"]


def state_files(state):
    """{relative path: bytes} of every file a run may have changed."""
    files = {}
    for folder, _, names in os.walk(state):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, state)
            if relative in _NOT_EFFECTS or name.endswith(".lock"):
                continue
            with open(path, "rb") as handle:
                files[relative] = handle.read()
    return files


def differences(first_trace, first_state, second_trace, second_state, explained_second):
    """Mismatches between two runs of one scenario, one text each."""
    failures = []
    first, second = effect_lines(first_trace), effect_lines(second_trace)
    title = "effects with explanation " + ("off | on" if explained_second else "on | off")
    if first != second:
        failures.append(checker.side_by_side(title, first, second))
    explained = second_trace if explained_second else first_trace
    runs_orvalink = any(tracefmt.kind(l) == "run" and l.split()[1:2] == ["Orvalink"] for l in explained)
    if runs_orvalink and not checker.explanation_lines(explained):
        failures.append("explanation on: Orvalink ran but wrote no explain line")
    a, b = state_files(first_state), state_files(second_state)
    for name in sorted(set(a) | set(b)):
        if a.get(name) != b.get(name):
            failures.append(f"{name}: differs between the runs with explanation on and off")
    return failures
