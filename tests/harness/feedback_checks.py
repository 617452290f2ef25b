"""Checks of Orvalink's press feedback in scenarios: what was drawn into the
window under the stylus before the action, or that nothing was.

Directive (tests/scenarios/actions/*.scn), one line per drawing, in order:

  expect-feedback none
      nothing is drawn (no `draw-edge`, `alpha-blend` or `load-image` line)
  expect-feedback edge <window> <l>,<t>,<r>,<b>
      a raised edge (BDR_RAISEDINNER, BF_RECT) along the client rectangle
  expect-feedback picture <window> <x>,<y>,<w>,<h> "<device path>" <pw>x<ph> alpha=<n>
      the picture, loaded from the device path, blended over the client
      rectangle with constant alpha n, stretched from its whole own size
      pw x ph

On the simulated device the drawing lines of the trace must be exactly the
listed ones, and each must come before the action's first effect (the first
`shell-execute` or `send` line), so the feedback frames the action.

Under Wine there is nothing to check here: Wine draws into a window of
another process through a surface of its own that never reaches the screen
(the device context of such a window is a memory one; a screenshot of the
display and the window's own pixels both stay unchanged). The drawing on a
real screen is checked by the press feedback unit test instead, in a window
of the test's own process; the removal is the `repaint` line that the
home-screen stand-in logs, compared on both devices.

For the checker:
  is_feedback_directive(word)          the directive above
  check(scenario, observed, device)    -> checker.Comparison objects (none
                                          under Wine, see above)

Command line, for a look at one run:
  feedback_checks.py sim <scenario.scn> <trace.log>
"""

import re
import sys

import checker

DIRECTIVE = "expect-feedback"
DRAWING_KINDS = ("draw-edge", "alpha-blend", "load-image")
ACTION_KINDS = ("shell-execute", "send")
_RECT = r"(-?\d+),(-?\d+),(-?\d+),(-?\d+)"


def is_feedback_directive(word):
    return word == DIRECTIVE


def _expected_lines(scenario):
    """The trace lines the directives stand for; None when the scenario has
    none. Raises ValueError on a malformed directive."""
    lines, saw_none = [], False
    for extension in scenario.extensions:
        if extension.directive != DIRECTIVE:
            continue
        rest = extension.text
        if rest == "none":
            saw_none = True
            continue
        edge = re.fullmatch(r"edge (\S+) " + _RECT, rest)
        picture = re.fullmatch(r'picture (\S+) ' + _RECT + r' ("(?:[^"\\]|\\.)*") (\d+x\d+) alpha=(\d+)', rest)
        if edge:
            window, l, t, r, b = edge.groups()
            lines.append(f"draw-edge {window} {l},{t},{r},{b} edge=0x4 flags=0xf")
        elif picture:
            window, x, y, w, h, path, size, alpha = picture.groups()
            lines.append(f"load-image {path} ok")
            lines.append(f"alpha-blend {window} {x},{y},{w},{h} from {path} {size} alpha={alpha} op=0 flags=0 format=0")
        else:
            raise ValueError(f"line {extension.line}: expected '{DIRECTIVE} none | edge <window> l,t,r,b |"
                             f" picture <window> x,y,w,h \"<path>\" <w>x<h> alpha=<n>', got {rest!r}")
    if saw_none and lines:
        raise ValueError(f"{DIRECTIVE} none together with drawings")
    return lines if lines or saw_none else None


def check(scenario, observed, device):
    if device != "sim":
        return []  # nothing of another process's drawing reaches the screen
    try:
        expected = _expected_lines(scenario)
    except ValueError as error:
        return [f"{DIRECTIVE}: {error}"]
    if expected is None:
        return []
    trace = [line.rstrip("\r") for line in observed.trace or [] if line.strip()]
    kind = lambda line: line.split(" ", 1)[0]
    drawn = [(at, line) for at, line in enumerate(trace) if kind(line) in DRAWING_KINDS]
    first_action = next((at for at, line in enumerate(trace) if kind(line) in ACTION_KINDS), len(trace))
    return [checker.Comparison(f"{DIRECTIVE}: the drawing lines", expected, [line for _, line in drawn]),
            checker.Comparison(f"{DIRECTIVE}: drawn after the action began", [],
                               [line for at, line in drawn if at > first_action])]


def main(argv):
    if len(argv) != 4 or argv[1] != "sim":
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    import scenario as scenario_format  # the parser names this module among its checks
    scn = scenario_format.load(argv[2])
    with open(argv[3], encoding="utf-8", errors="replace") as handle:
        trace = handle.read().splitlines()
    failures = checker.report(check(scn, checker.Observed([], [], trace, None, None, None), "sim"))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
