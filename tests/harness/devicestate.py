"""Device profiles and state folders of the simulated device.

A profile is a folder with registry.reg, device.ini and fs/. Programs run on
a state folder: a copy of a profile with the marker file .orva-state, so a
checked-in profile is never changed by a run. The registry, device.ini and
paths into fs/ are read and written by the simulated device's own code,
through the host tool orva-device (tools/orva_device.cpp)."""

import os
import shutil
import subprocess

import regdump

MARKER = ".orva-state"
RECORDER_STAND_IN = b"launch recorder: under Wine this file is tests/wine/launch_recorder.exe\r\n"
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The device.ini sections the runners read.
SECTIONS = ("Screen", "Stylus", "Program", "Folders", "Windows", "HomeScreen", "Fail")


class ToolError(RuntimeError):
    pass


class ProfileLinkError(ValueError):
    """A profile holds symbolic links: links, each (its path, what it points to)."""

    def __init__(self, profile, links):
        self.links = links
        super().__init__(f"{profile} holds symbolic links, which a state folder does not copy: "
                         + ", ".join(f"{path} -> {target}" for path, target in links))


def profile_links(profile):
    """The symbolic links below a profile folder, not followed."""
    links = []
    for folder, dirs, files in os.walk(profile):
        for name in sorted(dirs + files):
            path = os.path.join(folder, name)
            if os.path.islink(path):
                links.append((path, os.readlink(path)))
    return links


def tool_path():
    """orva-device of a host build: $ORVA_DEVICE_TOOL, else build/host or build/asan."""
    candidates = [os.environ.get("ORVA_DEVICE_TOOL", "")] + [
        os.path.join(REPO, "build", name, "tools", "orva-device") for name in ("host", "asan")]
    for path in candidates:
        if path and os.access(path, os.X_OK):
            return path
    raise ToolError("orva-device is not built (ninja -C build/host) and $ORVA_DEVICE_TOOL is not set")


def use_build(build):
    """Takes orva-device from this build folder when it has one."""
    path = os.path.join(build, "tools", "orva-device")
    if os.access(path, os.X_OK):
        os.environ["ORVA_DEVICE_TOOL"] = os.path.abspath(path)


def tool(*args):
    """Runs orva-device; its output as bytes. ToolError with its message."""
    return tool_with_input(None, *args)


def tool_with_input(data, *args):
    """Runs orva-device with data (bytes) as its input; its output as bytes."""
    done = subprocess.run([tool_path()] + [str(a) for a in args], input=data,
                          stdin=subprocess.DEVNULL if data is None else None, capture_output=True)
    if done.returncode != 0:
        raise ToolError(done.stderr.decode("utf-8", errors="replace").strip() or f"orva-device {args[0]} failed")
    return done.stdout


def map_device_path(root, device_path):
    """A device path (\\Windows\\a.cpr) -> the host path below root, matching
    existing names without letter case as Windows does on drive C: (used for
    a Wine prefix's drive_c); missing parts keep the spelling given.
    ValueError for a path that would leave root."""
    host = root
    exists = True
    for part in device_path.replace("/", "\\").split("\\"):
        if part in ("", "."):
            continue
        if part == "..":
            raise ValueError(f"device path {device_path!r} leaves the device")
        if exists and os.path.isdir(host):
            match = _entry_no_case(host, part)
            if match is None:
                exists = False
            else:
                part = match
        else:
            exists = False
        host = os.path.join(host, part)
    return host


def _entry_no_case(folder, name):
    entries = os.listdir(folder)
    if name in entries:
        return name
    matches = sorted(e for e in entries if e.casefold() == name.casefold())
    return matches[0] if matches else None


def state_path(state, device_path):
    """A device path -> the host path inside the state folder's fs/, as the
    simulated device maps it."""
    try:
        return tool("map-path", state, device_path).decode("utf-8").rstrip("\n")
    except ToolError as error:
        raise ValueError(str(error)) from None


# ---- device.ini -------------------------------------------------------------

def read_settings(path):
    """device.ini of a state folder -> {section (folded): [(key, value)]} in
    file order, for the sections the runners read, as the device reads them."""
    sections = {}
    output = tool("settings", os.path.dirname(os.path.abspath(path)), *SECTIONS).decode("utf-8", "replace")
    for line in output.split("\n"):
        if line:
            section, key, value = line.split("\0", 2)
            sections.setdefault(section.casefold(), []).append((key, value))
    return sections


def setting(sections, section, key, fallback=None):
    for k, value in sections.get(section.casefold(), []):
        if k.casefold() == key.casefold():
            return value
    return fallback


def write_setting(path, section, key, value):
    """Sets one device.ini value of a state folder, as the device does."""
    tool("setting", os.path.dirname(os.path.abspath(path)), section, key, value)


# ---- registry ---------------------------------------------------------------

def read_registry(state):
    """The state folder's registry as a regdump.Registry; ToolError when the
    device refuses its registry.reg (the message names the line)."""
    return regdump.Registry.parse(tool("reg-dump", state).decode("utf-8"))


def set_value(state, key, name, kind, data):
    """kind 'sz' (text), 'dword' (number) or 'hex' (a .reg hex form); name
    None is the default value."""
    tool("reg-set", state, key, name or "", kind, data)


def delete_registry(state, key, name=False):
    """Deletes the key (name False) or one value (None: the default value)."""
    if name is False:
        tool("reg-delete", state, key)
    else:
        tool("reg-delete", state, key, name or "")


# ---- state folders ----------------------------------------------------------

def make_state(profile, state):
    """A fresh copy of profile at state, with the marker file."""
    if not os.path.isfile(os.path.join(profile, "device.ini")):
        raise ValueError(f"{profile} is not a device profile (no device.ini)")
    # A link would be followed by the copy (a link to a large folder copies it
    # all, a loop copies until the path is too long) or, kept, by the device's
    # reads: a profile's files are its own.
    links = profile_links(profile)
    if links:
        raise ProfileLinkError(profile, links)
    if os.path.exists(state):
        if not os.path.exists(os.path.join(state, MARKER)):
            raise ValueError(f"refusing to replace {state}: it is not a state folder")
        shutil.rmtree(state)
    shutil.copytree(profile, state, symlinks=True, ignore=shutil.ignore_patterns("trace.log", MARKER, "*.tmp.*"))
    os.makedirs(os.path.join(state, "fs"), exist_ok=True)
    with open(os.path.join(state, MARKER), "w", encoding="utf-8") as handle:
        handle.write(f"copy of {os.path.abspath(profile)}\n")


def apply_setup(state, scenario):
    """Screen, stylus and the setup directives of a scenario, in file order."""
    ini = os.path.join(state, "device.ini")
    if scenario.screen:
        write_setting(ini, "Screen", "Width", str(scenario.screen[0]))
        write_setting(ini, "Screen", "Height", str(scenario.screen[1]))
    if scenario.stylus:
        write_setting(ini, "Stylus", "X", str(scenario.stylus[0]))
        write_setting(ini, "Stylus", "Y", str(scenario.stylus[1]))
    for directive, *args in scenario.setup:
        if directive == "reg":
            key, name, kind, data = args
            set_value(state, key, name, kind, data)
        elif directive == "reg-delete":
            delete_registry(state, *args)
        elif directive == "file":
            path, content = args
            host = state_path(state, path)
            os.makedirs(os.path.dirname(host), exist_ok=True)
            with open(host, "wb") as handle:
                handle.write(RECORDER_STAND_IN if isinstance(content, str) else content)
        elif directive == "file-delete":
            host = state_path(state, args[0])
            if os.path.isfile(host):
                os.remove(host)
        elif directive == "setting":
            write_setting(ini, *args)


def read_file(host):
    if not os.path.isfile(host):
        return None
    with open(host, "rb") as handle:
        return handle.read()


def read_device_file(root, device_path):
    """A file of a Wine prefix's drive C: by its device path, or None."""
    return read_file(map_device_path(root, device_path))


def read_state_file(state, device_path):
    """A file of the state folder's fs/ by its device path, or None."""
    return read_file(state_path(state, device_path))
