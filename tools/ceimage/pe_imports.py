"""The import directory, built from the import address slots (`__imp_F`) that
survived the link, and appended behind them in the same PE section.

Each DLL's slots lie together and end in a zero word (the linker script sorts
them, see import_table.py): that run is the DLL's import address table. The
tool writes one descriptor per DLL, a lookup table equal to the address
table, a hint/name entry per function (hint 0: the loader looks the name up)
and the DLL names, and fills each slot with its hint/name entry's RVA (or,
for a function the table imports by ordinal, with the ordinal and the
high bit)."""

import struct

from pe_sections import LayoutError, align

SLOT_PREFIX = "__imp_"
ORDINAL_FLAG = 0x80000000


def _slots(elf, section, base, table):
    slots = []
    for sym in elf.symbols:
        if not sym.name.startswith(SLOT_PREFIX) or sym.shndx == 0:
            continue
        function = sym.name[len(SLOT_PREFIX):]
        if function not in table:
            raise LayoutError(f"{function} is imported but the imports table does not list it")
        rva = sym.value - base
        if not section.rva <= rva < section.rva + len(section.data):
            raise LayoutError(f"{sym.name} at {sym.value:#x} is not in {section.name}")
        slots.append((rva, function, table[function]))
    return sorted(slots)


def _runs(slots, section):
    """[(dll, first slot rva, [functions])], checking each run ends in a zero word."""
    runs = []
    for i, (rva, function, dll) in enumerate(slots):
        if runs and runs[-1][0] == dll and rva == runs[-1][1] + 4 * len(runs[-1][2]):
            runs[-1][2].append(function)
            continue
        if i and slots[i - 1][0] + 4 == rva:
            raise LayoutError(f"{function} ({dll}) directly follows a slot of {slots[i - 1][2]}: "
                              f"no end word between two DLLs")
        runs.append((dll, rva, [function]))
    for dll, first, functions in runs:
        end = first + 4 * len(functions) - section.rva
        if section.data[end:end + 4] != b"\0\0\0\0":
            raise LayoutError(f"the address table of {dll} has no end word")
    if len({dll for dll, _, _ in runs}) != len(runs):
        raise LayoutError("the slots of one DLL are not together")
    return runs


def append_import_directory(elf, section, base, table):
    """Returns ((import directory rva, size), (address table rva, size)), or
    None when the program imports nothing."""
    slots = _slots(elf, section, base, table)
    if not slots:
        return None
    runs = _runs(slots, section)
    data = section.data
    data.extend(b"\0" * (align(len(data), 4) - len(data)))
    directory = section.rva + len(data)
    lookup = directory + 20 * (len(runs) + 1)
    strings = lookup + 4 * sum(len(f) + 1 for _, _, f in runs)
    blob = bytearray()            # hint/name entries and DLL names, from `strings`
    descriptors = bytearray()
    lookups = bytearray()
    for dll, first, functions in runs:
        lookup_rva = lookup + len(lookups)
        for n, function in enumerate(functions):
            if function in table.ordinals:
                entry = ORDINAL_FLAG | table.ordinals[function]
            else:
                entry = strings + len(blob)
                blob += struct.pack("<H", 0) + function.encode("ascii") + b"\0"
                blob += b"\0" * (len(blob) % 2)
            lookups += struct.pack("<I", entry)
            slot = first + 4 * n - section.rva
            data[slot:slot + 4] = struct.pack("<I", entry)
        lookups += b"\0\0\0\0"
        name = strings + len(blob)
        blob += dll.encode("ascii") + b"\0"
        blob += b"\0" * (len(blob) % 2)
        descriptors += struct.pack("<IIIII", lookup_rva, 0, 0, name, first)
    descriptors += b"\0" * 20
    data.extend(descriptors + lookups + blob)
    iat_first = runs[0][1]
    iat_end = max(first + 4 * (len(f) + 1) for _, first, f in runs)
    return (directory, len(descriptors)), (iat_first, iat_end - iat_first)
