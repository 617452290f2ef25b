"""The scenario runner of the simulated device (host build)."""

import os
import shlex
import subprocess

import checker
import devicestate
import explain_compare
import regdump
import suite
import tracefmt


def run_program(exe, state, command_line, timeout, emulator=()):
    """Runs one host program on the state folder with the command line as its
    one argument, through the emulator command when one is given. Returns
    (exit code or None, problem text or None)."""
    env = dict(os.environ, ORVA_DEVICE=state)
    try:
        done = subprocess.run(list(emulator) + [exe, command_line], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, f"{os.path.basename(exe)} did not end within {timeout:.0f}s"
    problem = None
    if done.returncode < 0 or done.stderr.strip():
        problem = (f"{os.path.basename(exe)} ended with {done.returncode}; its error output:\n"
                   + done.stderr.decode("utf-8", errors="replace").rstrip())
    return done.returncode, problem


def read_trace(state):
    path = os.path.join(state, "trace.log")
    if not os.path.exists(path):
        return []
    with open(path, "r", encoding="utf-8", errors="replace") as handle:
        return [line.rstrip("\r\n") for line in handle if line.strip()]


def observe(scn, state, exit_codes, notes):
    trace = read_trace(state)
    try:
        registry = devicestate.read_registry(state)
    except devicestate.ToolError as error:
        notes.append(f"registry.reg after the run: {error}")
        registry = regdump.Registry()
    return checker.Observed(
        exit_codes=exit_codes, compared=tracefmt.sim_compared(trace), trace=trace,
        registry=registry.get, key_exists=registry.key_exists,
        read_file=lambda path: devicestate.read_state_file(state, path), notes=notes)


def run_scenario(build, scn, state, explain, emulator=()):
    """Prepares the state folder and runs the scenario's programs on it, with
    explanation lines in the trace when `explain`. Returns (exit codes, notes)."""
    suite.prepare(scn, state)
    if explain:
        devicestate.write_setting(os.path.join(state, "device.ini"), "Trace", "Explain", "1")
    exit_codes, notes = [], []
    for program, command_line in scn.runs:
        exe = suite.find_program(build, program)
        if exe is None:
            notes.append(f"program {program} is not built in {build}")
            exit_codes.append(None)
            continue
        code, problem = run_program(exe, state, command_line, scn.timeout, emulator)
        exit_codes.append(code)
        if problem:
            notes.append(problem)
    return exit_codes, notes


def make_runner(build, state_root, compare_explanation=False, emulator=()):
    # Under an emulator the state folders are prepared and read by the host's
    # orva-device (build/host): the files the programs leave are the same.
    if not emulator:
        devicestate.use_build(build)
    def run_one(scn):
        state = suite.state_folder(state_root, scn.path)
        explain = bool(scn.expect_explain)  # the scenario asks for explanation lines
        exit_codes, notes = run_scenario(build, scn, state, explain, emulator)
        if compare_explanation:
            toggled = state + ".explanation-" + ("off" if explain else "on")
            toggled_codes, toggled_notes = run_scenario(build, scn, toggled, not explain, emulator)
            notes += toggled_notes
            if toggled_codes != exit_codes:
                notes.append(f"exit codes {exit_codes} with explanation {'on' if explain else 'off'}, "
                             f"{toggled_codes} with it {'off' if explain else 'on'}")
            notes += explain_compare.differences(read_trace(state), state, read_trace(toggled), toggled,
                                                 explained_second=not explain)
        observed = observe(scn, state, exit_codes, notes)
        observed.info = f"state folder: {state}"
        return observed
    return run_one


def main():
    parser = suite.arguments("Run scenarios on the simulated device.", "build/host")
    parser.add_argument("--compare-explanation", action="store_true",
                        help="run each scenario a second time with explanation toggled and report any effect "
                             "that differs")
    parser.add_argument("--emulator", default="",
                        help="command that runs the build's programs, e.g. tests/harness/arm-exec for the "
                             "ARM build")
    args = parser.parse_args()
    state_root = args.state or os.path.join(args.build, "scenario-state")
    emulator = shlex.split(args.emulator)
    runner = make_runner(args.build, state_root, args.compare_explanation, emulator)
    return suite.run_suite("sim", args.scenarios, runner, args.verbose)
