"""The export directory of a DLL: each named function by name, ordinals from 1
in the order of the sorted names (the loader searches the names by bisection)."""

import struct

from pe_sections import LayoutError, FLAGS_CODE


def read_export_names(path):
    """One name a line; `#` starts a comment."""
    names = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            name = line.split("#", 1)[0].strip()
            if name:
                names.append(name)
    return names


def export_section_data(elf, sections, base, dll_name, names, rva):
    """The bytes of the export section placed at `rva`, and the directory's size."""
    if len(set(names)) != len(names):
        raise LayoutError("an exported name is given twice")
    names = sorted(names, key=lambda n: n.encode("ascii"))
    addresses = []
    for name in names:
        sym = elf.symbol(name)
        if sym is None:
            raise LayoutError(f"the exported function {name} is not defined in the image")
        target = sym.value - base
        owner = next((s for s in sections if s.rva <= target < s.end()), None)
        if owner is None or owner.flags != FLAGS_CODE:
            raise LayoutError(f"the exported function {name} is not in a code section")
        if target & 1:
            raise LayoutError(f"the exported function {name} is Thumb code; ARM code is expected")
        addresses.append(target)
    n = len(names)
    functions = rva + 40
    name_pointers = functions + 4 * n
    ordinals = name_pointers + 4 * n
    strings = ordinals + 2 * n
    blob = bytearray(dll_name.encode("ascii") + b"\0")
    name_rvas = []
    for name in names:
        name_rvas.append(strings + len(blob))
        blob += name.encode("ascii") + b"\0"
    out = bytearray(struct.pack("<IIHHIIIIIII", 0, 0, 0, 0, strings, 1, n, n,
                                functions, name_pointers, ordinals))
    out += struct.pack(f"<{n}I", *addresses)
    out += struct.pack(f"<{n}I", *name_rvas)
    out += struct.pack(f"<{n}H", *range(n))
    out += blob
    return out
