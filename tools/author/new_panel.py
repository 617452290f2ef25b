"""tools/orvasim new: adds a working panel to a device profile, in every place
a panel lives, then lints the profile:

  - the panel order list ("Order" of "ExtensibilityXML" under CHome);
  - the key CHome\\<panel> with "Pages", "Path" and "Skin";
  - a key for each page with an image value for each hotspot;
  - a layer <panel>Expanded in each layout of the profile ("CPRFile"), its
    hotspots inside the panel's band (titanium: "pluginheight" rows);
  - the definition file <Path>\\<Skin>.orv, a section for each page (and the
    grid's section with --grid);
  - a placeholder picture (a small PNG) for each hotspot.

The registry is written by the simulated device's own writer (orva-device
reg-set on a copy), so registry.reg keeps its comments and form."""

import os
import re
import shutil
import struct
import tempfile
import zlib

# A panel's name is a registry key, a layer ID and a file name on the phone:
# no separators, none of the characters the phone's file names refuse.
BAD_NAME = re.compile(r'[\\/*?<>|":\x00-\x1f\s;=\[\]]')
HOME = "HKLM\\Software\\Microsoft\\CHome"
DEFINITIONS = "\\Program Files\\Orvalink"


def add_parser(commands, add_device_options):
    new = commands.add_parser("new", help="add a working panel to a device profile, in every place it lives")
    add_device_options(new)
    new.add_argument("panel", help="the new panel's name (letters and digits)")
    new.add_argument("--pages", type=int, default=2, help="how many pages (default 2)")
    new.add_argument("--grid", metavar="RxC", help="a keypad grid of R rows and C columns on each page")
    mode = new.add_mutually_exclusive_group()
    mode.add_argument("--titanium", action="store_true", help="a new layout in titanium mode (the default)")
    mode.add_argument("--bronze", action="store_true", help="a new layout in bronze mode")


def png(width, height, rgb):
    """A small one-colour PNG."""
    row = b"\x00" + bytes(rgb) * width
    chunk = lambda kind, body: (struct.pack(">I", len(body)) + kind + body
                                + struct.pack(">I", zlib.crc32(kind + body)))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def text_of(value):
    """A REG_SZ value's text."""
    return value.data.decode("utf-16-le").rstrip("\x00") if value is not None else ""


def grid_size(text):
    match = re.fullmatch(r"([1-9])x([1-9])", text or "")
    if text and not match:
        raise LookupError(f"--grid takes rows x columns from 1x1 to 9x9, like 2x3, not {text!r}")
    return (int(match.group(1)), int(match.group(2))) if match else None


class Plan:
    """What the new panel is made of, before anything is written."""

    def __init__(self, panel, pages, grid, width, band, offset):
        self.panel, self.pages, self.grid = panel, [f"Page{i + 1}" for i in range(pages)], grid
        top, height = 10 - offset, band - 20
        half = width // 2
        self.hotspots = [(f"{panel}Main", 10, top, half - 20, height)]
        if grid:
            rows, columns = grid
            # Whole cells, so that no strip is left over.
            self.hotspots.append((f"{panel}Keys", half + 10, top, (half - 20) // columns * columns,
                                  height // rows * rows))

    def main_action(self, page):
        index = self.pages.index(page)
        if len(self.pages) == 1:
            return "#GOTO Right"
        return f"#GOTO {self.pages[(index + 1) % len(self.pages)]}"

    def definition_text(self):
        lines = [f"; Panel {self.panel}: what each hotspot does on each page (written by orvasim new)."]
        for page in self.pages:
            lines += ["", f"[{page}]", f"{self.panel}Main={self.main_action(page)}"]
            if self.grid:
                lines.append(f"{self.panel}Keys=[{self.panel}Keys]")
        if self.grid:
            rows, columns = self.grid
            lines += ["", f"[{self.panel}Keys]", f"dim={rows}x{columns}"]
            for row in range(rows):
                letters = "".join(chr(ord("A") + row * columns + c) for c in range(columns))
                lines.append(f"{letters}=#GOTO {self.pages[(row + 1) % len(self.pages)]}")
        return "\r\n".join(lines) + "\r\n"

    def layer_text(self, indent="  "):
        images = "".join(f'{indent * 3}<Image ID="{id_}" Left="{left}" Top="{top}" Width="{w}" Height="{h}" />\n'
                         for id_, left, top, w, h in self.hotspots)
        return (f'{indent}<Layer ID="{self.panel}Expanded">\n{indent * 2}<Layer ID="Page">\n{images}'
                f'{indent * 2}</Layer>\n{indent}</Layer>\n')


def layout_facts(text):
    """(titanium, plugin height) of a layout's text, as the cache builder
    finds them in the usual layout (lint checks the rest)."""
    titanium = "<TitaniumListView" in text
    focus = re.search(r'<Layer\s[^>]*ID="Focus"[^>]*>', text)
    height = re.search(r'\bHeight="(\d+)"', focus.group(0)) if focus else None
    return titanium, int(height.group(1)) if height else 0


def new_layout(titanium, panel_layer):
    view = "TitaniumListView" if titanium else "BronzeListView"
    return (f'<?xml version="1.0" encoding="utf-8"?>\n<Layout>\n  <{view} ID="HomeNav">\n'
            f'    <Layer ID="Focus" Height="140" />\n  </{view}>\n{panel_layer}</Layout>\n')


def offset_of(ini_path, key):
    """[Offsets] <key> of Orvalink.ini as a number, 0 when there is none."""
    if not os.path.isfile(ini_path):
        return 0
    with open(ini_path, encoding="utf-8", errors="replace") as handle:
        section = ""
        for line in handle:
            line = line.strip()
            if line.startswith("["):
                section = line.strip("[]").strip().casefold()
            elif section == "offsets" and "=" in line:
                name, _, value = line.partition("=")
                if name.strip().casefold() == key.casefold():
                    match = re.match(r"-?\d+", value.strip())
                    return int(match.group(0)) if match else 0
    return 0


def run(args, devicestate, profile_file_of):
    """Adds the panel; returns (written files, what to edit next)."""
    profile = os.path.abspath(args.profile)
    panel = args.panel
    if not panel or BAD_NAME.search(panel) or panel in (".", ".."):
        raise LookupError(f"{panel!r} cannot be a panel name: use letters, digits, '-' or '_'")
    if not 1 <= args.pages <= 9:
        raise LookupError("--pages takes 1 to 9")
    grid = grid_size(args.grid)
    with tempfile.TemporaryDirectory() as work:
        state = os.path.join(work, "state")
        devicestate.make_state(profile, state)
        registry = devicestate.read_registry(state)
        markup = text_of(registry.get(HOME, "ExtensibilityXML")) or '<Plugins Order="" />'
        quoted = re.search(r'"([^"]*)"', markup)
        if quoted is None:
            raise LookupError('"ExtensibilityXML" under CHome holds no double-quoted panel order list')
        order = [name for name in quoted.group(1).split(";") if name]
        if any(name.casefold() == panel.casefold() for name in order) or registry.key_exists(f"{HOME}\\{panel}"):
            raise LookupError(f"the profile has a panel {panel!r} already (or one in another letter case)")
        base = text_of(registry.get(HOME, "CPRFile")) or "Layout"
        settings = devicestate.read_settings(os.path.join(state, "device.ini"))
        width = int(devicestate.setting(settings, "Screen", "Width", "480"))
        height = int(devicestate.setting(settings, "Screen", "Height", "800"))
        tag = f"{width}x{height}"
        layout = devicestate.state_path(state, f"\\Windows\\{base}_{tag}.cpr")
        layout_text = None
        if os.path.isfile(layout):
            with open(layout, encoding="utf-8") as handle:
                layout_text = handle.read()
            titanium, band = layout_facts(layout_text)
            if (args.bronze and titanium) or (args.titanium and not titanium):
                raise LookupError(f"the layout {base}_{tag}.cpr is {'titanium' if titanium else 'bronze'}: "
                                  f"its mode is every panel's, so it stays")
        else:
            titanium, band = not args.bronze, 140
        if not titanium:
            band = min(140, height)
        ini = devicestate.state_path(state, f"{DEFINITIONS}\\Orvalink.ini")
        offset = offset_of(ini, tag if titanium else f"{panel}_{tag}")
        plan = Plan(panel, args.pages, grid, width, band or 140, offset)

        written = []
        # The layout: the panel's layer as the root's last child.
        if layout_text is None:
            layout_text = new_layout(titanium, plan.layer_text())
        else:
            end = layout_text.rfind("</")
            layout_text = layout_text[:end] + plan.layer_text() + layout_text[end:]
        os.makedirs(os.path.dirname(layout), exist_ok=True)
        with open(layout, "w", encoding="utf-8", newline="") as handle:
            handle.write(layout_text)
        written.append(layout)
        # The definition file and the pictures.
        definitions = devicestate.state_path(state, f"{DEFINITIONS}\\{panel}.orv")
        os.makedirs(os.path.dirname(definitions), exist_ok=True)
        with open(definitions, "w", encoding="utf-8", newline="") as handle:
            handle.write(plan.definition_text())
        written.append(definitions)
        pictures = {}
        for k, (id_, _, _, w, h) in enumerate(plan.hotspots):
            device_path = f"{DEFINITIONS}\\{panel}\\{id_}.png"
            host = devicestate.state_path(state, device_path)
            os.makedirs(os.path.dirname(host), exist_ok=True)
            with open(host, "wb") as handle:
                handle.write(png(max(1, w // 10), max(1, h // 10), ((70, 120, 200), (200, 140, 60))[k % 2]))
            pictures[id_] = device_path
            written.append(host)
        # The registry, by the device's own writer.
        new_markup = markup[:quoted.start(1)] + ";".join(order + [panel]) + markup[quoted.end(1):]
        devicestate.set_value(state, HOME, "ExtensibilityXML", "sz", new_markup)
        key = f"{HOME}\\{panel}"
        devicestate.set_value(state, key, "Pages", "sz", ";".join(plan.pages))
        devicestate.set_value(state, key, "Path", "sz", DEFINITIONS)
        devicestate.set_value(state, key, "Skin", "sz", panel)
        for page in plan.pages:
            for id_, *_ in plan.hotspots:
                devicestate.set_value(state, f"{key}\\{page}", id_, "sz", pictures[id_])
        written.append(os.path.join(state, "registry.reg"))
        # Into the profile: each file at its place there.
        copied = []
        for path in written:
            relative = os.path.relpath(path, state)
            target = os.path.join(profile, relative)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(path, target)
            copied.append(profile_file_of(target))
    edit = [f"{profile_file_of(os.path.join(profile, os.path.relpath(definitions, state)))}: what each hotspot "
            f"does on each page (now #GOTO moves)",
            f"{profile_file_of(os.path.join(profile, os.path.relpath(layout, state)))}: where the hotspots lie "
            f"(inside the band: {band} rows{', offset ' + str(offset) if offset else ''})",
            f"{profile_file_of(os.path.join(profile, 'registry.reg'))}: the pictures each page shows "
            f"(HKLM\\Software\\Microsoft\\CHome\\{panel}\\<page>)"]
    return copied, edit, plan
