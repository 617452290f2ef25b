"""Wine sessions: a prefix on a virtual X display with its wineserver. The
one place that makes prefixes, starts Xvfb and the server, and reads and
writes the registry under Wine.

WinePrefix: a prefix of the word size of the programs under test, made with
`wineboot -i` (64-bit for a 64-bit build; for a 32-bit build a 32-bit one,
which has a single "Program Files" and a single registry view, as the
device). The registry is read and written with `reg ... /reg:32|64` in the
view of those programs: where 32-bit Wine is installed, `wine reg` and `wine
regedit` are 32-bit programs whose HKLM\\Software is Software\\Wow6432Node,
which a 64-bit program never reads.

WineSession (the scenario runner, the screen check): one session per run of
the suite, a fresh prefix with the test helpers at C:\\orva-tools, Xvfb sized
for the scenario's screen (a new server when the size changes). Between
scenarios the wineserver is stopped, the registry files of the fresh prefix
are put back and every file that was not there when the prefix was made is
removed, so each scenario starts on the same prefix. close() ends the
wineserver and Xvfb; nothing stays running.

SharedSession (`wine-exec`, CTest's way into Wine): one prefix per build
folder, kept and reused, with a persistent wineserver and an Xvfb of its own
shared by the test programs, ended by a watchdog when idle."""

import fcntl
import os
import select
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
    """A virtual X display; `detached` ones outlive this process (in a
    session of their own), for SharedSession.

    A display counts as ours only when our own server says it is ready on it
    (-displayfd): another server's socket of the same number, started by a
    run beside this one, would otherwise pass for ours, and two runs would
    share one pointer and one screen."""

    def __init__(self, width, height, display=None, detached=False):
        self.size = (width, height)
        self.process = None
        self.display = None
        numbers = [display] if display is not None else range(100, 200)
        for number in numbers:
            if display is None and (os.path.exists(f"/tmp/.X{number}-lock")
                                    or os.path.exists(f"/tmp/.X11-unix/X{number}")):
                continue
            if self._try(number, width, height, detached):
                return
        raise WineError(f"could not start Xvfb {width}x{height}" +
                        (f" on :{display}" if display is not None else ""))

    def _try(self, number, width, height, detached):
        ready, tell = os.pipe()
        try:
            process = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(tell), "-screen", "0", f"{width}x{height}x24",
                 "-nolisten", "tcp"], pass_fds=(tell,),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=detached)
        finally:
            os.close(tell)
        said = b""
        deadline = time.monotonic() + 10
        with os.fdopen(ready, "rb", buffering=0) as pipe:
            while not said.endswith(b"\n") and time.monotonic() < deadline:
                if not select.select([pipe], [], [], max(0.0, deadline - time.monotonic()))[0]:
                    break
                chunk = pipe.read(16)
                if not chunk:  # the server ended: the display was taken
                    break
                said += chunk
        if said.strip() == str(number).encode() and process.poll() is None:
            self.process, self.display = process, number
            return True
        _stop(process)
        return False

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


def wine_setup():
    """The Wine installation: a prefix made before 32-bit Wine was installed
    has no 32-bit system folder, and every program fails in it once `wine` is
    the 32-bit loader."""
    version = subprocess.run(["wine", "--version"], capture_output=True, text=True,
                             stdin=subprocess.DEVNULL).stdout.strip()
    return version + (" with-wine32" if os.path.exists("/usr/lib/wine/wine") else "")


class WinePrefix:
    """A prefix for programs of `bits` bits, its wineserver and the wine
    commands run in it; `display` is the X display number."""

    def __init__(self, prefix, bits, home):
        self.prefix = os.path.abspath(prefix)
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self.bits = bits
        self.view = f"/reg:{bits}"
        self.home = home
        self.display = None

    # ---- environment ----------------------------------------------------
    def env(self, **extra):
        env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEARCH=f"win{self.bits}",
                   HOME=self.home)
        env.pop("WINELOADER", None)
        if self.display is not None:
            env["DISPLAY"] = f":{self.display}"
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

    # ---- server and prefix ------------------------------------------------
    def server(self, *flags, timeout=30):
        subprocess.run(["wineserver"] + list(flags), env=self.env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)

    def stop_server(self):
        if self.display is None or not os.path.isdir(self.prefix):
            return
        self.server("-k")
        self.server("-w")

    def make(self):
        """A new prefix (whatever was at its place is removed), its windows
        not managed, with the marker of the Wine installation it was made with."""
        shutil.rmtree(self.prefix, ignore_errors=True)
        os.makedirs(self.home, exist_ok=True)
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
        with open(self.prefix + ".setup", "w") as handle:
            handle.write(self.setup() + "\n")

    def setup(self):
        return f"{wine_setup()} win{self.bits}"

    def made_with_this_wine(self):
        try:
            with open(self.prefix + ".setup") as handle:
                made = handle.read().strip()
        except OSError:
            return False
        return os.path.isfile(os.path.join(self.prefix, "system.reg")) and made == self.setup()


class WineSession(WinePrefix):
    """A throw-away prefix for one run of a suite, reset between scenarios."""

    def __init__(self, work, helpers, display=None, keep=False):
        self.work = os.path.abspath(work)
        super().__init__(os.path.join(self.work, "prefix"), helpers_bits(helpers),
                         os.path.join(self.work, "home"))
        self.pristine = os.path.join(self.work, "pristine")
        self.helpers = helpers
        self.wanted_display = display
        self.keep = keep
        self.xvfb = None
        self.files = {}
        self.backups = {}

    # ---- life -----------------------------------------------------------
    def _start_xvfb(self, width, height):
        self.xvfb = Xvfb(width, height, self.wanted_display)
        self.display = self.xvfb.display

    def start(self, width, height):
        if os.path.exists(self.work):
            shutil.rmtree(self.work)
        os.makedirs(self.home)
        self._start_xvfb(width, height)
        self.make()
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
        self._start_xvfb(width, height)

    def close(self):
        try:
            self.stop_server()
        finally:
            if self.xvfb:
                self.xvfb.stop()
                self.xvfb = None
                self.display = None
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


class SharedSession(WinePrefix):
    """The kept prefix of a build folder, shared by the test programs that
    CTest runs through `wine-exec`, one after another or at once.

    Beside the prefix: <prefix>.session/ (the display, the Xvfb process, the
    display the server was started for, the time of the last use),
    <prefix>.lock (held while the session is changed) and <prefix>.busy (held
    shared by every run; the watchdog ends the session only when it gets it
    alone, `idle` seconds after the last use)."""

    def __init__(self, prefix, bits=64, idle=15):
        prefix = os.path.abspath(prefix)
        super().__init__(prefix, bits, prefix + ".home")
        self.session = prefix + ".session"
        self.idle = idle

    def _file(self, name):
        return os.path.join(self.session, name)

    def _read(self, name):
        try:
            with open(self._file(name)) as handle:
                return handle.read().strip()
        except OSError:
            return ""

    def _write(self, name, text):
        with open(self._file(name), "w") as handle:
            handle.write(text + "\n")

    def lock(self, kind, name="lock", wait=True):
        """An flock on <prefix>.<name>; None when not waiting and it is held."""
        handle = open(f"{self.prefix}.{name}", "a")
        try:
            fcntl.flock(handle, kind | (0 if wait else fcntl.LOCK_NB))
        except BlockingIOError:
            handle.close()
            return None
        return handle

    def touch(self):
        try:
            os.utime(self._file("last-use"))
        except OSError:
            pass

    def _own_display(self):
        """The display of the session's own Xvfb while it runs, or None."""
        pid = self._read("xvfb.pid")
        if pid and _alive(int(pid)):
            return self._read("display")
        return None

    def _start_own_display(self):
        xvfb = Xvfb(480, 800, detached=True)
        self._write("display", str(xvfb.display))
        self._write("xvfb.pid", str(xvfb.process.pid))
        return str(xvfb.display)

    def shutdown(self):
        """Ends the server and the session's own Xvfb (with the lock held)."""
        if os.path.isdir(self.prefix):
            self.server("-k")
            self.server("-w")
        pid = self._read("xvfb.pid")
        if pid and _alive(int(pid)):
            os.kill(int(pid), signal.SIGTERM)
        shutil.rmtree(self.session, ignore_errors=True)

    def ensure(self):
        """The prefix made and the server up for the caller's DISPLAY, or for
        an Xvfb of the session's own (with the lock held); sets display."""
        wanted = os.environ.get("DISPLAY", "").lstrip(":") or None
        if not self.made_with_this_wine():
            if os.path.isfile(os.path.join(self.prefix, "system.reg")):
                print(f"wine-exec: the Wine installation changed: making {self.prefix} anew",
                      file=sys.stderr)
            self.shutdown()
            os.makedirs(self.session)
            self.display = wanted or self._start_own_display()
            self.make()
        running = self._read("server")
        display = wanted or self._own_display()
        if running and display and running == display:
            self.display = display
            return
        if running:
            self.shutdown()
        os.makedirs(self.session, exist_ok=True)
        self.display = display or self._start_own_display()
        self.server("-p")
        self.wine(["cmd.exe", "/c", "exit"], check=False)  # the services start with no pipe of ours
        self._write("server", self.display)
        self._write("last-use", "")
        self._start_watchdog()

    def _start_watchdog(self):
        subprocess.Popen([sys.executable, os.path.abspath(__file__), "watchdog", self.prefix,
                          str(self.bits), str(self.idle)],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)

    def watch(self):
        """Ends the session once no run has held <prefix>.busy for idle seconds."""
        while True:
            time.sleep(3)
            if not os.path.isdir(self.session):
                return
            try:
                last = os.stat(self._file("last-use")).st_mtime
            except OSError:
                last = 0
            if time.time() - last < self.idle:
                continue
            # <prefix>.lock before <prefix>.busy, in the order wine-exec takes
            # them: a run holding the lock waits for busy, and would wait for
            # ever on a watchdog that held busy and waited for the lock.
            with self.lock(fcntl.LOCK_EX):
                busy = self.lock(fcntl.LOCK_EX, "busy", wait=False)
                if busy is None:
                    continue
                self.shutdown()
                busy.close()
            return

    def run(self, program, args, timeout):
        """Runs the program in C:\\ with the caller's output; its exit code,
        124 when it outlived the time."""
        process = subprocess.Popen(["wine", os.path.realpath(program)] + list(args), env=self.env(),
                                   cwd=self.drive_c, stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            print(f"wine-exec: {program} did not end within {timeout}s", file=sys.stderr)
            return 124


def _alive(pid):
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    return True


def exec_main(argv):
    """wine-exec [--prefix DIR] PROGRAM.exe [ARGS...] | [--prefix DIR] --shutdown"""
    prefix = os.environ.get("ORVA_WINEPREFIX", os.path.join(os.getcwd(), "wineprefix"))
    if argv[:1] == ["--prefix"] and len(argv) >= 2:
        prefix, argv = argv[1], argv[2:]
    if not argv:
        print("usage: wine-exec [--prefix DIR] PROGRAM.exe [ARGS...] | --shutdown", file=sys.stderr)
        return 2
    os.makedirs(os.path.dirname(os.path.abspath(prefix)), exist_ok=True)
    if argv[0] == "--shutdown":
        session = SharedSession(prefix)
        with session.lock(fcntl.LOCK_EX):
            session.shutdown()
        return 0
    try:
        session = SharedSession(prefix, pe_bits(argv[0]), int(os.environ.get("ORVA_WINE_IDLE", "15")))
        with session.lock(fcntl.LOCK_EX):
            session.ensure()
            busy = session.lock(fcntl.LOCK_SH, "busy")
            session.touch()
    except (WineError, OSError, subprocess.SubprocessError) as error:
        print(f"wine-exec: {error}", file=sys.stderr)
        return 125
    try:
        return session.run(argv[0], argv[1:], int(os.environ.get("ORVA_WINE_TIMEOUT", "300")))
    finally:
        session.touch()
        busy.close()


if __name__ == "__main__" and sys.argv[1:2] == ["watchdog"]:
    SharedSession(sys.argv[2], int(sys.argv[3]), int(sys.argv[4])).watch()
