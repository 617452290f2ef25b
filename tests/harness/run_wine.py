"""The scenario runner of the Windows build under Wine.

Per scenario: the device is prepared as a state folder exactly as for the
simulated device, then carried into the prefix: fs/ below drive_c (device
path \\X is C:\\X), the programs at their device.ini [Program] paths, the
registry imported with `reg import` in the programs' view, the special
folders of [Folders] set where Wine keeps them, the pointer put at the
stylus point. The home-screen stand-in plays the [Windows] section; the
program runs through the exact launcher, which answers message boxes;
afterwards the keys the scenario asks about are dumped through the registry
API (reg_dump.exe, of the build's own bitness) and the files read from
drive_c.

The registry imported is the one the simulated device reads: orva-device
writes it in the registry editor's form, so that a profile cannot mean one
thing on one device and another on the other."""

import os
import shutil
import subprocess
import time

import checker
import devicestate
import refresh_checks
import regdump
import suite
import tracefmt
import wine_session

RUN = "orva-run"             # C:\orva-run: this scenario's logs and inputs
TOOLS = "C:\\" + wine_session.TOOLS
SHELL_FOLDERS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"
FOLDER_VALUES = (("MyMusic", "My Music"), ("MyVideo", "My Video"), ("MyPictures", "My Pictures"))


def windows_path(device_path):
    return "C:" + (device_path if device_path.startswith("\\") else "\\" + device_path)


class WineScenario:
    """One scenario in the session's prefix."""

    def __init__(self, session, build, scn, state):
        self.session, self.build, self.scn, self.state = session, build, scn, state
        self.settings = devicestate.read_settings(os.path.join(state, "device.ini"))
        self.run_dir = os.path.join(session.drive_c, RUN)
        self.notes = []
        self.stand_in = None
        self.listener = None

    def path(self, name):
        return os.path.join(self.run_dir, name)

    def read(self, name):
        if not os.path.exists(self.path(name)):
            return ""
        with open(self.path(name), "rb") as handle:
            data = handle.read()
        return data.decode("utf-8", errors="replace")

    # ---- device into the prefix -------------------------------------------
    def install(self):
        os.makedirs(self.run_dir)
        recorder = os.path.join(self.session.helpers, "launch_recorder.exe")
        fs = os.path.join(self.state, "fs")
        for folder, _, names in os.walk(fs):
            for name in names:
                source = os.path.join(folder, name)
                device_path = "\\" + os.path.relpath(source, fs).replace(os.sep, "\\")
                with open(source, "rb") as handle:
                    stand_in = handle.read() == devicestate.RECORDER_STAND_IN
                target = devicestate.map_device_path(self.session.drive_c, device_path)
                self.session.place(target, recorder if stand_in else source)
        for program in sorted({program for program, _ in self.scn.runs}):
            exe = suite.find_program(self.build, program, ".exe")
            device_path = devicestate.setting(self.settings, "Program", program)
            if exe is None or device_path is None:
                raise wine_session.WineError(
                    f"{program}: " + ("not built in " + self.build if exe is None
                                      else "no [Program] entry in device.ini"))
            self.session.place(devicestate.map_device_path(self.session.drive_c, device_path), exe)

    def import_registry(self):
        for key, value_name in FOLDER_VALUES:
            folder = devicestate.setting(self.settings, "Folders", key)
            if folder:
                devicestate.set_value(self.state, SHELL_FOLDERS, value_name, "sz", windows_path(folder))
        devicestate.tool("reg-export", self.state, self.path("setup.reg"))
        self.session.import_reg(f"C:\\{RUN}\\setup.reg")

    def place_stylus(self):
        x = devicestate.setting(self.settings, "Stylus", "X", "0")
        y = devicestate.setting(self.settings, "Stylus", "Y", "0")
        done = self.session.wine([f"{TOOLS}\\stylus_helper.exe", x, y], check=False)
        if done.returncode != 0:
            self.notes.append("stylus helper: " + done.stderr.decode(errors="replace").strip())

    # ---- helpers that watch -----------------------------------------------
    def start_stand_in(self):
        if not self.settings.get("windows"):
            return
        shutil.copy2(os.path.join(self.state, "device.ini"), self.path("device.ini"))
        self.stand_in = self.session.popen([
            f"{TOOLS}\\home_stand_in.exe", f"C:\\{RUN}\\device.ini", f"C:\\{RUN}\\events.log",
            f"C:\\{RUN}\\stand-in.ready", f"C:\\{RUN}\\stand-in.quit"])
        if not self._wait(lambda: os.path.exists(self.path("stand-in.ready")), 20):
            self.notes.append("the home-screen stand-in did not get ready")

    def start_listener(self):
        if refresh_checks not in self.scn.check_modules:
            return
        extra = refresh_checks.listener_arguments(self.scn)
        self.listener = self.session.popen([f"{TOOLS}\\refresh_listener.exe", f"C:\\{RUN}\\refresh.log"] + extra)
        if not self._wait(lambda: " ready" in self.read("refresh.log"), 20):
            self.notes.append("the refresh listener did not get ready")

    def stop_watchers(self):
        for process, stop_file in ((self.listener, "refresh.log.stop"), (self.stand_in, "stand-in.quit")):
            if process is None:
                continue
            with open(self.path(stop_file), "w") as handle:
                handle.write("stop\n")
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                self.notes.append(f"a watcher did not end when told to ({stop_file})")
                process.kill()
                process.wait()

    @staticmethod
    def _wait(condition, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.05)
        return condition()

    # ---- the runs ---------------------------------------------------------
    def run_programs(self):
        codes = []
        for program, command_line in self.scn.runs:
            with open(self.path("cmdline.txt"), "w", encoding="utf-8", newline="") as handle:
                handle.write(command_line)
            exe = windows_path(devicestate.setting(self.settings, "Program", program))
            try:
                done = self.session.wine(
                    [f"{TOOLS}\\exact_launcher.exe", str(int(self.scn.timeout * 1000)), exe,
                     f"C:\\{RUN}\\cmdline.txt", f"C:\\{RUN}\\events.log"],
                    timeout=self.scn.timeout + 20, check=False,
                    ORVA_LAUNCH_LOG=f"C:\\{RUN}\\launch.log")
            except wine_session.WineError as error:
                codes.append(None)
                self.notes.append(str(error))
                continue
            output = done.stdout.decode(errors="replace").split()
            code = None
            if "exit" in output:
                code = int(output[output.index("exit") + 1])
            elif "timeout" in output:
                self.notes.append(f"{program} did not end within {self.scn.timeout:.0f}s")
            else:
                self.notes.append(f"exact launcher: {done.returncode} "
                                  + done.stderr.decode(errors="replace").strip())
            if "stragglers" in output:
                self.notes.append("programs launched by the run did not end")
            codes.append(code)
        return codes

    def export_registry(self):
        """The keys the scenario asks about, as the registry API gives them."""
        keys = []
        for key, *_ in self.scn.expect_reg + self.scn.expect_no_reg:
            if key.casefold() not in (k.casefold() for k in keys):
                keys.append(key)
        if not keys:
            return regdump.Registry()
        self.session.wine([f"{TOOLS}\\reg_dump.exe", "dump", f"C:\\{RUN}\\registry.dump"] + keys)
        return regdump.Registry.parse(self.read("registry.dump"))

    def observe(self, codes, registry):
        events = self.read("events.log").splitlines()
        launches = self.read("launch.log").splitlines()
        listener_log = self.read("refresh.log")
        if self.stand_in is None and self.listener is not None:
            events = [line for line in refresh_checks.wine_effects(listener_log)]
        observed = checker.Observed(
            exit_codes=codes, compared=tracefmt.wine_compared(events, launches), trace=None,
            registry=registry.get, key_exists=registry.key_exists,
            read_file=lambda path: devicestate.read_device_file(self.session.drive_c, path),
            notes=self.notes, logs={refresh_checks.LOG: listener_log})
        observed.info = f"logs: {self.run_dir} (prefix kept with --keep)"
        return observed

    def run(self):
        try:
            self.install()
            self.import_registry()
            self.place_stylus()
            self.start_stand_in()
            self.start_listener()
            codes = self.run_programs()
            self.stop_watchers()
            registry = self.export_registry()
        finally:
            for process in (self.stand_in, self.listener):
                if process is not None and process.poll() is None:
                    process.kill()
                    process.wait()
        return self.observe(codes, registry)


def screen_of(state):
    settings = devicestate.read_settings(os.path.join(state, "device.ini"))
    return (int(devicestate.setting(settings, "Screen", "Width", "480")),
            int(devicestate.setting(settings, "Screen", "Height", "800")))


def main():
    parser = suite.arguments("Run scenarios on the Windows build under Wine.", "build/win")
    parser.add_argument("--display", type=int, default=None,
                        help="X display number for Xvfb (default: the first free from :100)")
    parser.add_argument("--keep", action="store_true", help="keep the Wine prefix afterwards")
    args = parser.parse_args()
    state_root = args.state or os.path.join(args.build, "scenario-state")
    helpers = os.path.join(args.build, "wine-helpers")
    session = wine_session.WineSession(os.path.join(args.build, "wine-scenarios"), helpers,
                                       args.display, args.keep)
    wine_session.install_signal_handlers()

    def run_once(scn):
        state = suite.state_folder(state_root, scn.path)
        suite.prepare(scn, state)
        width, height = screen_of(state)
        if session.xvfb is None:
            session.start(width, height)
        session.ensure_screen(width, height)
        session.reset()
        try:
            return WineScenario(session, args.build, scn, state).run()
        finally:
            session.stop_server()

    try:
        # Now and then Wine fails to start a process at all, which says
        # nothing about the program: a scenario that fails runs once more.
        return suite.run_suite("wine", args.scenarios, run_once, args.verbose, retry=True)
    finally:
        session.close()
