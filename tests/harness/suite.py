"""What both scenario runners share: finding the scenarios and the programs,
running each scenario once, and the report with its closing line."""

import argparse
import hashlib
import os
import sys
import time
import traceback

import checker
import devicestate
import once_more
import scenario as scenario_format

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
DEFAULT_SCENARIOS = os.path.join(REPO, "tests", "scenarios")
# Where each program's build target lies inside a build folder.
PROGRAM_FOLDERS = {"Orvalink": "tapdispatch", "TovianRefresh": "refreshtool"}


def find_program(build, name, suffix=""):
    """The built program `name` in the build folder, or None."""
    candidates = [os.path.join(build, PROGRAM_FOLDERS.get(name, ""), name + suffix),
                  os.path.join(build, name + suffix), os.path.join(build, "bin", name + suffix)]
    for path in candidates:
        if os.path.isfile(path):
            return path
    for folder, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d != "CMakeFiles" and not d.startswith(("scenario", "wine"))]
        if name + suffix in files:
            return os.path.join(folder, name + suffix)
    return None


def arguments(description, default_build):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("scenarios", nargs="*", default=[DEFAULT_SCENARIOS],
                        help="scenario files or folders (default: tests/scenarios)")
    parser.add_argument("--build", default=os.path.join(REPO, default_build),
                        help=f"build folder holding the programs (default: {default_build})")
    parser.add_argument("--state", default=None,
                        help="folder for the state folders (default: <build>/scenario-state)")
    parser.add_argument("-v", "--verbose", action="store_true", help="print every run's effects")
    return parser


def state_folder(root, path):
    """The state folder of a scenario: its path below tests/scenarios, or for
    a scenario elsewhere a folder named after its own folder and file, so it
    never lands on a folder of the checked-in scenarios."""
    path = os.path.abspath(path)
    relative = os.path.relpath(path, DEFAULT_SCENARIOS)
    if relative.startswith(".."):
        folder = hashlib.sha1(os.path.dirname(path).encode()).hexdigest()[:12]
        relative = os.path.join("elsewhere", folder, os.path.basename(path))
    return os.path.join(root, os.path.splitext(relative)[0])


def prepare(scn, state):
    """The scenario's device as a fresh state folder."""
    profile = os.path.join(REPO, scn.device)
    devicestate.make_state(profile, state)
    devicestate.apply_setup(state, scn)


def _attempt(scn, device, run_one, verbose):
    """(observed or None, failures, seconds) of one run of the scenario."""
    started = time.monotonic()
    try:
        observed = run_one(scn)
        failures = checker.check(scn, observed, device)
    except Exception as error:  # a broken run is one failure, not the end of the suite
        observed, failures = None, [f"runner error: {type(error).__name__}: {error}"]
        if verbose:
            failures.append(traceback.format_exc())
    return observed, failures, time.monotonic() - started


def _print_failures(failures, observed):
    for failure in failures:
        print("    " + failure.replace("\n", "\n    "))
    if observed is not None and observed.info:
        print("    " + observed.info)


def run_suite(device, paths, run_one, verbose=False, retry=False):
    """Runs every scenario for `device` with run_one(scenario) -> Observed and
    prints one line per scenario, the mismatches, and the closing line. With
    retry, a scenario that fails runs once more; one that then passes counts
    as passed and is named in a line "flaky: <scenario>"."""
    passed = failed = skipped = 0
    for path in scenario_format.find(paths):
        name = os.path.relpath(path, REPO)
        try:
            scn = scenario_format.load(path)
        except (ValueError, OSError) as error:
            print(f"FAIL {name}\n    {error}")
            failed += 1
            continue
        if not scn.runs_on(device):
            skipped += 1
            if device == "wine" and scn.wine_exception:
                reason = scenario_format.WINE_EXCEPTIONS[scn.wine_exception]
                print(f"exception {name}: {scn.wine_exception} ({reason})")
            continue
        attempt = lambda scns: [_attempt(scns[0], device, run_one, verbose)]
        if retry:
            def tell(_scns, results, name=name):
                print(f"again {name} ({results[0][2]:.1f}s): failed, running it once more")
                _print_failures(results[0][1], None)
            (observed, failures, seconds), = once_more.run_once_more(
                [scn], attempt, failed=lambda result: bool(result[1]), name=lambda _scn, name=name: name,
                before_again=tell)
        else:
            (observed, failures, seconds), = attempt([scn])
        if failures:
            failed += 1
            print(f"FAIL {name} ({seconds:.1f}s) {scn.title}")
            _print_failures(failures, observed)
        else:
            passed += 1
            print(f"ok   {name} ({seconds:.1f}s)")
        if verbose and observed is not None:
            for line in observed.compared:
                print("       " + line)
        sys.stdout.flush()
    print(f"{device} scenarios: {passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    return 1 if failed else 0
