"""Checks of a phone image, read back by readers that are not the writer:
Python's pefile for the PE file, and binutils (arm-none-eabi-nm, -readelf,
-objcopy) for the ELF it was written from. Each check returns a list of
problems, empty when the image is right."""

import os
import re
import struct
import subprocess
import sys
import tempfile

import pefile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "ceimage"))
import import_table  # noqa: E402  (the table's parser: the table is the ce side's data)

BASE = 0x00010000
PAGE = 0x1000
FILE_ALIGNMENT = 0x200

CODE, INIT, UNINIT = 0x20, 0x40, 0x80
DISCARDABLE, EXECUTE, READ, WRITE = 0x02000000, 0x20000000, 0x40000000, 0x80000000
SECTION_FLAGS = {
    ".text": CODE | EXECUTE | READ,
    ".rdata": INIT | READ,
    ".data": INIT | READ | WRITE,
    ".bss": UNINIT | READ | WRITE,
    ".idata": INIT | READ,
    ".edata": INIT | READ,
    ".rsrc": INIT | READ,
    ".reloc": INIT | DISCARDABLE | READ,
}
R_ARM_ABS32_KINDS = ("R_ARM_ABS32", "R_ARM_TARGET1", "R_ARM_ABS32_NOI")


def section_name(s):
    return s.Name.rstrip(b"\0").decode("ascii", "replace")


def nm(elf):
    """{name: address} of the ELF's defined global symbols."""
    out = subprocess.run(["arm-none-eabi-nm", "--defined-only", elf], check=True,
                         capture_output=True, text=True).stdout
    symbols = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1].isupper():
            symbols[fields[2]] = int(fields[0], 16)
    return symbols


def has_thumb_code(elf):
    out = subprocess.run(["arm-none-eabi-readelf", "-s", elf], check=True,
                         capture_output=True, text=True).stdout
    return re.search(r"\s\$t(\.\S*)?$", out, re.MULTILINE) is not None


def elf_absolute_places(elf):
    """Addresses of the 32-bit absolute relocations in allocated sections, with
    those against undefined or absolute symbols left out (they need no fixup)."""
    out = subprocess.run(["arm-none-eabi-readelf", "-W", "-S", "-s", "-r", elf], check=True,
                         capture_output=True, text=True).stdout
    allocated = set()
    for m in re.finditer(r"^\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+[0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]+\s+"
                         r"[0-9a-f]+\s+(\S*)", out, re.MULTILINE):
        if "A" in m.group(2):
            allocated.add(m.group(1))
    unrelocatable = set()
    relocatable = set()
    for m in re.finditer(r"^\s*\d+:\s+[0-9a-f]+\s+\d+\s+\S+\s+\S+\s+\S+\s+(\S+)\s+(\S+)$",
                         out, re.MULTILINE):
        (unrelocatable if m.group(1) in ("UND", "ABS") else relocatable).add(m.group(2))
    places = set()
    for block in re.split(r"\nRelocation section '", out)[1:]:
        target = block.split("'", 1)[0]
        if target.startswith(".rel") and target[4:] not in allocated:
            continue
        for line in block.splitlines()[2:]:
            fields = line.split()
            if len(fields) >= 3 and fields[2] in R_ARM_ABS32_KINDS:
                name = fields[4] if len(fields) > 4 else ""
                if name in unrelocatable and name not in relocatable:
                    continue
                places.add(int(fields[0], 16))
    return places


def check_headers(pe, elf, dll):
    problems = []
    fh, oh = pe.FILE_HEADER, pe.OPTIONAL_HEADER
    machine = 0x01C2 if has_thumb_code(elf) else 0x01C0

    def expect(what, actual, wanted):
        if actual != wanted:
            problems.append(f"{what} is {actual:#x}, expected {wanted:#x}")

    expect("Machine", fh.Machine, machine)
    expect("SizeOfOptionalHeader", fh.SizeOfOptionalHeader, 224)
    expect("TimeDateStamp", fh.TimeDateStamp, 0)
    expect("Characteristics", fh.Characteristics, 0x030E | (0x2000 if dll else 0))
    expect("Magic", oh.Magic, 0x10B)
    expect("Subsystem", oh.Subsystem, 9)
    for field in ("OperatingSystem", "Subsystem"):
        expect(f"Major{field}Version", getattr(oh, f"Major{field}Version"), 5)
        expect(f"Minor{field}Version", getattr(oh, f"Minor{field}Version"), 2)
    expect("ImageBase", oh.ImageBase, BASE)
    expect("SectionAlignment", oh.SectionAlignment, PAGE)
    expect("FileAlignment", oh.FileAlignment, FILE_ALIGNMENT)
    expect("NumberOfRvaAndSizes", oh.NumberOfRvaAndSizes, 16)
    expect("LoaderFlags", oh.LoaderFlags, 0)
    expect("Win32VersionValue", oh.Reserved1, 0)
    expect("DllCharacteristics", oh.DllCharacteristics, 0)
    last = pe.sections[-1]
    expect("SizeOfImage", oh.SizeOfImage,
           (last.VirtualAddress + last.Misc_VirtualSize + PAGE - 1) // PAGE * PAGE)
    raw = [s.PointerToRawData for s in pe.sections if s.SizeOfRawData]
    expect("SizeOfHeaders", oh.SizeOfHeaders, min(raw))
    code = [s for s in pe.sections if s.Characteristics & CODE]
    expect("SizeOfCode", oh.SizeOfCode, sum(s.SizeOfRawData for s in code))
    expect("BaseOfCode", oh.BaseOfCode, code[0].VirtualAddress if code else 0)
    expect("CheckSum", oh.CheckSum, pe.generate_checksum())
    if oh.SizeOfStackCommit > oh.SizeOfStackReserve:
        problems.append("the stack commit exceeds the reserve")
    return problems


def check_sections(pe, file_size):
    problems = []
    end, raw_end = PAGE, pe.OPTIONAL_HEADER.SizeOfHeaders
    for s in pe.sections:
        name, flags = section_name(s), s.Characteristics
        if s.VirtualAddress % PAGE or s.VirtualAddress < end:
            problems.append(f"{name} at {s.VirtualAddress:#x}: not on a page, or overlaps")
        end = s.VirtualAddress + s.Misc_VirtualSize
        if s.PointerToRawData % FILE_ALIGNMENT or s.SizeOfRawData % FILE_ALIGNMENT:
            problems.append(f"{name}: raw data not on the file alignment")
        if s.SizeOfRawData:
            if s.PointerToRawData < raw_end or s.PointerToRawData + s.SizeOfRawData > file_size:
                problems.append(f"{name}: raw data overlaps or lies past the file's end")
            raw_end = s.PointerToRawData + s.SizeOfRawData
        if name not in SECTION_FLAGS:
            problems.append(f"{name}: a section the phone build does not make")
        elif flags != SECTION_FLAGS[name]:
            problems.append(f"{name}: flags {flags:#010x}, expected {SECTION_FLAGS[name]:#010x}")
        if flags & WRITE and flags & EXECUTE:
            problems.append(f"{name}: writable and executable")
        if flags & UNINIT and s.SizeOfRawData:
            problems.append(f"{name}: uninitialized data with raw data")
    return problems


def sections_beside_the_elf(pe, elf, slots):
    """Each section of the image made from the ELF: its name, the image's bytes
    and the ELF's, with the import slots (which the writer fills) taken from
    the ELF's."""
    with tempfile.TemporaryDirectory() as tmp:
        for s in pe.sections:
            name = section_name(s)
            if name in (".bss", ".edata", ".rsrc", ".reloc"):
                continue
            out = os.path.join(tmp, "section")
            subprocess.run(["arm-none-eabi-objcopy", "-O", "binary", f"--only-section={name}",
                            elf, out], check=True, capture_output=True)
            with open(out, "rb") as f:
                wanted = f.read()
            actual = bytearray(s.get_data()[:len(wanted)])
            for rva in slots:
                at = rva - s.VirtualAddress
                if 0 <= at < len(wanted):
                    actual[at:at + 4] = wanted[at:at + 4]
            yield name, actual, wanted


def slot_rvas(elf, base):
    return [v - base for k, v in nm(elf).items() if k.startswith("__imp_")]


def check_section_bytes(pe, elf):
    """Each section made from the ELF holds the ELF's bytes (the import slots,
    which the writer fills, and what it appends after them excepted)."""
    return [f"{name}: bytes differ from the ELF's"
            for name, actual, wanted in sections_beside_the_elf(pe, elf, slot_rvas(elf, BASE))
            if actual != wanted]


def check_against_second_link(path, moved_elf, moved_base):
    """The image, moved to moved_base by applying its own fixups (pefile does
    it, as the phone's loader would), holds the bytes of the same objects
    linked by ld at that base: no absolute address lacks a fixup, and no
    fixup changes anything else."""
    pe = pefile.PE(path)
    pe.relocate_image(moved_base)
    problems = []
    for name, actual, wanted in sections_beside_the_elf(pe, moved_elf, slot_rvas(moved_elf, moved_base)):
        differing = [i for i in range(0, len(wanted), 4) if actual[i:i + 4] != wanted[i:i + 4]]
        for i in differing[:5]:
            problems.append(f"{name}+{i:#x}: moved image holds {bytes(actual[i:i + 4]).hex()}, "
                            f"the link at {moved_base:#x} {wanted[i:i + 4].hex()}")
    pe.close()
    return problems


def check_imports(pe, elf, table):
    problems = []
    symbols = nm(elf)
    idata = next((s for s in pe.sections if section_name(s) == ".idata"), None)
    seen = set()
    iat_dir = pe.OPTIONAL_HEADER.DATA_DIRECTORY[12]
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode("ascii")
        d = entry.struct
        if not d.OriginalFirstThunk or d.TimeDateStamp or d.ForwarderChain:
            problems.append(f"{dll}: descriptor without a lookup table, or bound")
        if not iat_dir.VirtualAddress <= d.FirstThunk < iat_dir.VirtualAddress + iat_dir.Size:
            problems.append(f"{dll}: address table outside the IAT directory")
        if idata is None or not idata.contains_rva(d.FirstThunk):
            problems.append(f"{dll}: address table outside .idata")
        by_ordinal = {(table[f], o): f for f, o in getattr(table, "ordinals", {}).items()}
        for n, imp in enumerate(entry.imports):
            if imp.import_by_ordinal:
                name = by_ordinal.get((dll, imp.ordinal))
                if name is None:
                    problems.append(f"{dll}: ordinal {imp.ordinal} is imported, the table has none")
                    continue
            elif imp.name is None:
                problems.append(f"{dll}: an import without a name")
                continue
            else:
                name = imp.name.decode("ascii")
                if name in getattr(table, "ordinals", {}):
                    problems.append(f"{name} is imported by name, the table says by ordinal")
            seen.add(name)
            if table.get(name) != dll:
                problems.append(f"{name} is imported from {dll}, the table says {table.get(name)}")
            slot = d.FirstThunk + 4 * n
            if pe.get_dword_at_rva(slot) != pe.get_dword_at_rva(d.OriginalFirstThunk + 4 * n):
                problems.append(f"{name}: its address slot differs from its lookup entry")
            if symbols.get("__imp_" + name) != BASE + slot:
                problems.append(f"{name}: slot at {BASE + slot:#x}, the ELF's __imp_{name} "
                                f"at {symbols.get('__imp_' + name, 0):#x}")
    for name in table:
        if name in symbols and symbols.get("__imp_" + name) and name not in seen:
            problems.append(f"{name}: its thunk is linked but it is not imported")
    return problems


def check_relocations(pe, elf):
    problems = []
    places = set()
    for block in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", []):
        for r in block.entries:
            if r.type == 0:
                continue
            if r.type != 3:
                problems.append(f"fixup at {r.rva:#x} of type {r.type}, not HIGHLOW")
                continue
            places.add(r.rva)
            home = next((s for s in pe.sections if s.contains_rva(r.rva)), None)
            if home is None or r.rva + 4 > home.VirtualAddress + home.SizeOfRawData \
                    or r.rva + 4 > home.VirtualAddress + home.Misc_VirtualSize:
                problems.append(f"fixup at {r.rva:#x} lies outside the image's data")
                continue
            target = pe.get_dword_at_rva(r.rva) - BASE
            if not any(s.VirtualAddress <= target <= s.VirtualAddress + s.Misc_VirtualSize
                       for s in pe.sections):
                problems.append(f"fixup at {r.rva:#x} points at {target + BASE:#x}, in no section")
    wanted = {p - BASE for p in elf_absolute_places(elf)}
    for rva in sorted(wanted - places)[:5]:
        problems.append(f"the ELF's absolute address at {rva + BASE:#x} has no fixup")
    for rva in sorted(places - wanted)[:5]:
        problems.append(f"fixup at {rva + BASE:#x} matches no absolute relocation of the ELF")
    return problems


def check_entry(pe, elf, entry):
    oh = pe.OPTIONAL_HEADER
    problems = []
    wanted = nm(elf).get(entry)
    if wanted is None or oh.AddressOfEntryPoint != wanted - BASE:
        problems.append(f"entry point {oh.AddressOfEntryPoint:#x} is not {entry}")
    home = next((s for s in pe.sections if s.contains_rva(oh.AddressOfEntryPoint)), None)
    if home is None or not home.Characteristics & EXECUTE:
        problems.append("the entry point is not in a code section")
    return problems


def check_exports(pe, elf, dll_name, names):
    problems = []
    directory = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    if directory is None:
        return ["no export directory"]
    if directory.name.decode("ascii") != dll_name:
        problems.append(f"export directory names {directory.name!r}, not {dll_name}")
    symbols = nm(elf)
    exported = [e.name.decode("ascii") for e in directory.symbols]
    if exported != sorted(names):
        problems.append(f"exports {exported}, expected {sorted(names)}")
    for e in directory.symbols:
        name = e.name.decode("ascii")
        if symbols.get(name) != BASE + e.address:
            problems.append(f"{name} exported at {e.address:#x}, defined at {symbols.get(name)}")
    return problems


def read_ico(path):
    """The images of an .ico file: [(width, height, bytes)]."""
    with open(path, "rb") as f:
        blob = f.read()
    _reserved, kind, count = struct.unpack_from("<HHH", blob, 0)
    images = []
    for i in range(count):
        w, h, _c, _r, _p, _b, size, offset = struct.unpack_from("<BBBBHHII", blob, 6 + 16 * i)
        images.append((w, h, blob[offset:offset + size]))
    return images


def resources(pe):
    """{(type, name): data} with the ids as numbers and names as texts."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for n in t.directory.entries:
            for lang in n.directory.entries:
                key = (str(t.name) if t.name else t.id, str(n.name) if n.name else n.id)
                found[key] = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
    return found


def check_tovian_resources(pe, icon_path):
    """TovianRefresh's .rc: icon 1 and the 16-bit value 1 of CEUX/HI_RES_AWARE."""
    problems = []
    found = resources(pe)
    if found.get(("CEUX", "HI_RES_AWARE")) != b"\x01\x00":
        problems.append(f"CEUX/HI_RES_AWARE is {found.get(('CEUX', 'HI_RES_AWARE'))!r}, not 1")
    group = found.get((14, 1))
    if group is None:
        return problems + ["no icon group 1"]
    _r, kind, count = struct.unpack_from("<HHH", group, 0)
    images = read_ico(icon_path)
    if kind != 1 or count != len(images):
        problems.append(f"icon group 1 holds {count} images, the .ico {len(images)}")
        return problems
    for i, (w, h, data) in enumerate(images):
        ident = struct.unpack_from("<H", group, 6 + 14 * i + 12)[0]
        if found.get((3, ident)) != data:
            problems.append(f"icon image {i} ({w}x{h}) differs from the .ico's")
    return problems


def check_image(path, elf, table, entry, dll=False):
    """Every structural check of one image; [] when it passes."""
    pe = pefile.PE(path)
    problems = (check_headers(pe, elf, dll) + check_sections(pe, os.path.getsize(path))
                + check_section_bytes(pe, elf) + check_imports(pe, elf, table)
                + check_relocations(pe, elf) + check_entry(pe, elf, entry))
    pe.close()
    return problems


def read_table(path):
    return import_table.read_table(path)
