"""A throw-away Wine prefix on a virtual X display, reset between scenarios.

One session per run of the suite: Xvfb (sized for the scenario's screen; a
new server when the size changes), a fresh prefix made with `wineboot -i`
(64-bit for a 64-bit build; for a 32-bit build a 32-bit one, which has a
single "Program Files" and a single registry view, as the device), the test
helpers installed at C:\\orva-tools. Between
scenarios the wineserver is stopped, the registry files of the fresh prefix
are put back and every file that was not there when the prefix was made is
removed, so each scenario starts on the same prefix. close() ends the
wineserver and Xvfb; nothing stays running.

The registry is read and written with `reg ... /reg:32|64` in the view of the
programs under test (the word size of the helpers' files): where 32-bit Wine
is installed, `wine reg` and `wine regedit` are 32-bit programs whose
HKLM\\Software is Software\\Wow6432Node, which a 64-bit program never reads."""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

REG_FILES = ("system.reg", "user.reg", "userdef.reg")
TOOLS = "orva-tools"


class WineError(RuntimeError):
    pass


PE_MACHINES = {0x14C: 32, 0x8664: 64}


def pe_bits(path):
    """32 or 64: the word size of a Windows program file (its PE header)."""
    with open(path, "rb") as handle:
        head = handle.read(4096)
    if head[:2] != b"MZ" or len(head) < 0x40:
        raise WineError(f"{path} is not a Windows program")
    at = struct.unpack_from("<I", head, 0x3C)[0]
    if head[at:at + 4] != b"PE\0\0":
        raise WineError(f"{path} is not a Windows program")
    machine = struct.unpack_from("<H", head, at + 4)[0]
    if machine not in PE_MACHINES:
        raise WineError(f"{path}: machine 0x{machine:x} is neither x86 nor x86-64")
    return PE_MACHINES[machine]


def helpers_bits(helpers):
    """The word size of the build whose helper programs lie in `helpers`."""
    programs = sorted(name for name in os.listdir(helpers) if name.endswith(".exe"))
    if not programs:
        raise WineError(f"no helper programs in {helpers}")
    return pe_bits(os.path.join(helpers, programs[0]))


class Xvfb:
    def __init__(self, width, height, display=None):
        self.size = (width, height)
        self.process = None
        self.display = None
        numbers = [display] if display is not None else range(100, 200)
        for number in numbers:
            if display is None and (os.path.exists(f"/tmp/.X{number}-lock")
                                    or os.path.exists(f"/tmp/.X11-unix/X{number}")):
                continue
            process = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and process.poll() is None:
                if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                    self.process, self.display = process, number
                    return
                time.sleep(0.05)
            _stop(process)
        raise WineError(f"could not start Xvfb {width}x{height}" +
                        (f" on :{display}" if display is not None else ""))

    def stop(self):
        if self.process:
            _stop(self.process)
            self.process = None


def _stop(process, grace=5):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class WineSession:
    def __init__(self, work, helpers, display=None, keep=False):
        self.work = os.path.abspath(work)
        self.prefix = os.path.join(self.work, "prefix")
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self.pristine = os.path.join(self.work, "pristine")
        self.helpers = helpers
        self.bits = helpers_bits(helpers)
        self.view = f"/reg:{self.bits}"
        self.wanted_display = display
        self.keep = keep
        self.xvfb = None
        self.files = {}
        self.backups = {}
        self.server_up = False

    # ---- environment ----------------------------------------------------
    def env(self, **extra):
        env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEARCH=f"win{self.bits}",
                   HOME=os.path.join(self.work, "home"), DISPLAY=f":{self.xvfb.display}")
        env.pop("WINELOADER", None)
        env.update(extra)
        return env

    def wine(self, args, timeout=60, check=True, **extra):
        """Runs `wine args...` in C:\\ and returns the finished process.

        Its output goes to files, not pipes: the Wine processes it may start
        (services, the desktop) inherit them and would hold a pipe open."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            process = subprocess.Popen(["wine"] + args, env=self.env(**extra), cwd=self.drive_c,
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            try:
                process.wait(timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                raise WineError(f"wine {' '.join(args)} did not end within {timeout}s") from None
            out.seek(0)
            err.seek(0)
            done = subprocess.CompletedProcess(args, process.returncode, out.read(), err.read())
        if check and done.returncode != 0:
            raise WineError(f"wine {' '.join(args)} failed with {done.returncode}: "
                            + done.stderr.decode(errors="replace").strip())
        return done

    def popen(self, args, **extra):
        return subprocess.Popen(["wine"] + args, env=self.env(**extra), cwd=self.drive_c,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    # ---- the registry, in the view of the programs under test -------------
    def reg(self, args, check=True):
        """`reg <args> /reg:N`."""
        return self.wine(["reg"] + list(args) + [self.view], check=check)

    def import_reg(self, windows_file):
        self.reg(["import", windows_file])

    def export_reg(self, key, windows_file):
        """Exports key to the file; False when there is no such key."""
        return self.reg(["export", key, windows_file, "/y"], check=False).returncode == 0

    def server(self, *flags, timeout=30):
        subprocess.run(["wineserver"] + list(flags), env=self.env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)

    def stop_server(self):
        if self.xvfb is None or not os.path.isdir(self.prefix):
            return
        self.server("-k")
        self.server("-w")
        self.server_up = False

    # ---- life -----------------------------------------------------------
    def start(self, width, height):
        if os.path.exists(self.work):
            shutil.rmtree(self.work)
        os.makedirs(os.path.join(self.work, "home"))
        self.xvfb = Xvfb(width, height, self.wanted_display)
        with tempfile.TemporaryFile() as err:
            boot = subprocess.Popen(["wineboot", "-i"], env=self.env(WINEDLLOVERRIDES="mscoree,mshtml="),
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
            try:
                boot.wait(240)
            except subprocess.TimeoutExpired:
                boot.kill()
                boot.wait()
            self.server("-w", timeout=120)
            err.seek(0)
            if boot.returncode != 0 or not os.path.isfile(os.path.join(self.prefix, "system.reg")):
                raise WineError("wineboot -i failed: " + err.read().decode(errors="replace").strip())
        # Windows that no window manager manages: without one, Wine waits two
        # seconds for every managed window that is destroyed.
        self.reg(["add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f"])
        self.server("-w", timeout=60)
        tools = os.path.join(self.drive_c, TOOLS)
        os.makedirs(tools)
        for name in os.listdir(self.helpers):
            if name.endswith(".exe"):
                shutil.copy2(os.path.join(self.helpers, name), tools)
        os.makedirs(self.pristine)
        for name in REG_FILES:
            shutil.copy2(os.path.join(self.prefix, name), self.pristine)
        self.files = self._listing()

    def ensure_screen(self, width, height):
        if self.xvfb and self.xvfb.size == (width, height):
            return
        self.stop_server()
        self.xvfb.stop()
        self.xvfb = Xvfb(width, height, self.wanted_display)

    def close(self):
        try:
            self.stop_server()
        finally:
            if self.xvfb:
                self.xvfb.stop()
                self.xvfb = None
            if not self.keep and os.path.exists(self.work):
                shutil.rmtree(self.work, ignore_errors=True)

    # ---- reset ----------------------------------------------------------
    def _listing(self):
        files = {}
        for folder, dirs, names in os.walk(self.drive_c):
            for name in names + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
                path = os.path.join(folder, name)
                info = os.lstat(path)
                files[os.path.relpath(path, self.drive_c)] = (info.st_size, info.st_mtime_ns)
            dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(folder, d))]
            files[os.path.relpath(folder, self.drive_c) + os.sep] = None
        return files

    def reset(self):
        """Back to the prefix as wineboot left it, with the server running."""
        self.stop_server()
        for name in REG_FILES:
            shutil.copy2(os.path.join(self.pristine, name), self.prefix)
        for relative, backup in self.backups.items():
            shutil.copy2(backup, os.path.join(self.drive_c, relative))
        for folder, dirs, names in os.walk(self.drive_c, topdown=False):
            for name in names + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, self.drive_c)
                if relative not in self.files:
                    os.remove(path)
                elif relative not in self.backups and self.files[relative] != (
                        os.lstat(path).st_size, os.lstat(path).st_mtime_ns):
                    print(f"note: the prefix file C:\\{relative} was changed by a scenario",
                          file=sys.stderr)
            relative = os.path.relpath(folder, self.drive_c) + os.sep
            if relative not in self.files and not os.listdir(folder):
                os.rmdir(folder)
        self.server("-p")
        self.server_up = True

    def place(self, host_target, source):
        """Copies source to a file under drive_c, keeping a copy of a file of
        the fresh prefix that it replaces."""
        relative = os.path.relpath(host_target, self.drive_c)
        if relative in self.files and relative not in self.backups and os.path.isfile(host_target):
            backup = os.path.join(self.work, "backup", relative)
            os.makedirs(os.path.dirname(backup), exist_ok=True)
            shutil.copy2(host_target, backup)
            self.backups[relative] = backup
        os.makedirs(os.path.dirname(host_target), exist_ok=True)
        shutil.copy2(source, host_target)


def install_signal_handlers():
    """SIGTERM / SIGHUP end the run like Ctrl-C, so `finally` blocks clean up."""
    def stop(signum, _frame):
        raise KeyboardInterrupt(f"signal {signum}")
    for signum in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, stop)
