"""Device profiles and state folders of the simulated device.

A profile is a folder with registry.reg, device.ini and fs/. Programs run on
a state folder: a copy of a profile with the marker file .orva-state, so a
checked-in profile is never changed by a run."""

import os
import shutil

import regfile

MARKER = ".orva-state"
RECORDER_STAND_IN = b"launch recorder: under Wine this file is tests/wine/launch_recorder.exe\r\n"


def map_device_path(root, device_path):
    """A device path (\\Windows\\a.cpr) -> the host path below root, matching
    existing names without letter case; missing parts keep the spelling given.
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


# ---- device.ini -------------------------------------------------------------

def read_settings(path):
    """device.ini -> {section (folded): [(key, value)]} in file order."""
    sections, current = {}, None
    with open(path, "r", encoding="utf-8-sig", errors="replace") as handle:
        for line in handle:
            line = line.strip()
            if line.startswith("["):
                current = line[1:line.find("]") if "]" in line else None].strip().casefold()
                sections.setdefault(current, [])
            elif current is not None and line and line[0] not in ";#" and "=" in line:
                key, _, value = line.partition("=")
                sections[current].append((key.strip(), value.strip()))
    return sections


def setting(sections, section, key, fallback=None):
    for k, value in sections.get(section.casefold(), []):
        if k.casefold() == key.casefold():
            return value
    return fallback


def write_setting(path, section, key, value):
    """Replaces the first `key` entry of [section] or adds one (and the
    section) — the rule the simulated device itself follows."""
    with open(path, "r", encoding="utf-8-sig", errors="replace", newline="") as handle:
        lines = handle.read().splitlines()
    entry = f"{key}={value}"
    current, last_in_section, section_found = None, None, False
    for i, line in enumerate(lines):
        stripped = line.strip()
        if stripped.startswith("["):
            current = stripped[1:stripped.find("]")].strip().casefold() if "]" in stripped else None
            if current == section.casefold():
                section_found, last_in_section = True, i
            continue
        if current != section.casefold() or not stripped:
            continue
        last_in_section = i
        if "=" in stripped and stripped[0] not in ";#" and \
                stripped.partition("=")[0].strip().casefold() == key.casefold():
            lines[i] = entry
            break
    else:
        if section_found:
            lines.insert(last_in_section + 1, entry)
        else:
            lines += [f"[{section}]", entry]
    with open(path, "w", encoding="utf-8", newline="") as handle:
        handle.write("\r\n".join(lines) + "\r\n")


# ---- state folders ----------------------------------------------------------

def make_state(profile, state):
    """A fresh copy of profile at state, with the marker file."""
    if not os.path.isfile(os.path.join(profile, "device.ini")):
        raise ValueError(f"{profile} is not a device profile (no device.ini)")
    if os.path.exists(state):
        if not os.path.exists(os.path.join(state, MARKER)):
            raise ValueError(f"refusing to replace {state}: it is not a state folder")
        shutil.rmtree(state)
    shutil.copytree(profile, state, ignore=shutil.ignore_patterns("trace.log", MARKER, "*.tmp.*"))
    os.makedirs(os.path.join(state, "fs"), exist_ok=True)
    if not os.path.exists(os.path.join(state, "registry.reg")):
        with open(os.path.join(state, "registry.reg"), "wb") as handle:
            handle.write(regfile.RegDocument().to_bytes())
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
    reg_path = os.path.join(state, "registry.reg")
    changes_registry = any(directive in ("reg", "reg-delete") for directive, *_ in scenario.setup)
    registry = regfile.load(reg_path) if changes_registry else None
    fs = os.path.join(state, "fs")
    for directive, *args in scenario.setup:
        if directive == "reg":
            key, name, kind, data = args
            registry.set(key, name, kind, data)
        elif directive == "reg-delete":
            key, name = args
            if name is False:
                registry.delete_key(key)
            else:
                registry.delete_value(key, name)
        elif directive == "file":
            path, content = args
            host = map_device_path(fs, path)
            os.makedirs(os.path.dirname(host), exist_ok=True)
            with open(host, "wb") as handle:
                handle.write(RECORDER_STAND_IN if isinstance(content, str) else content)
        elif directive == "file-delete":
            host = map_device_path(fs, args[0])
            if os.path.isfile(host):
                os.remove(host)
        elif directive == "setting":
            write_setting(ini, *args)
    if changes_registry:
        regfile.save(registry, reg_path)


def read_device_file(root, device_path):
    host = map_device_path(root, device_path)
    if not os.path.isfile(host):
        return None
    with open(host, "rb") as handle:
        return handle.read()
