"""Reads what the PE writer needs from a linked 32-bit little-endian ARM ELF:
the allocated sections with their bytes, the symbols, and the relocations
that `ld --emit-relocs` kept (their offsets are addresses in the image)."""

import struct
from dataclasses import dataclass, field

SHT_SYMTAB = 2
SHT_NOBITS = 8
SHT_REL = 9
SHT_RELA = 4
SHF_WRITE = 0x1
SHF_ALLOC = 0x2
SHF_EXECINSTR = 0x4
SHN_UNDEF = 0
SHN_ABS = 0xFFF1
EM_ARM = 40


class ElfError(Exception):
    pass


@dataclass
class Section:
    index: int
    name: str
    type: int
    flags: int
    addr: int
    size: int
    data: bytes          # empty for NOBITS
    link: int
    info: int

    @property
    def allocated(self):
        return bool(self.flags & SHF_ALLOC)

    @property
    def nobits(self):
        return self.type == SHT_NOBITS


@dataclass
class Symbol:
    name: str
    value: int
    size: int
    bind: int
    type: int
    shndx: int


@dataclass
class Relocation:
    offset: int          # address of the place
    type: int
    symbol: Symbol
    target: Section      # the section the place lies in


@dataclass
class ElfImage:
    entry: int
    sections: list
    symbols: list
    relocations: list = field(default_factory=list)

    def symbol(self, name):
        for s in self.symbols:
            if s.name == name and s.shndx != SHN_UNDEF:
                return s
        return None

    def allocated_sections(self):
        return sorted((s for s in self.sections if s.allocated and s.size > 0),
                      key=lambda s: s.addr)


def _cstring(table, offset):
    end = table.index(b"\0", offset)
    return table[offset:end].decode("utf-8", "replace")


def read_elf(path):
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"\x7fELF" or blob[4] != 1 or blob[5] != 1:
        raise ElfError(f"{path}: not a 32-bit little-endian ELF file")
    (e_type, e_machine, _version, e_entry, _phoff, e_shoff, _flags, _ehsize,
     _phentsize, _phnum, e_shentsize, e_shnum, e_shstrndx) = struct.unpack_from(
        "<HHIIIIIHHHHHH", blob, 16)
    if e_machine != EM_ARM:
        raise ElfError(f"{path}: not an ARM ELF file (machine {e_machine})")
    if e_type != 2:
        raise ElfError(f"{path}: not a linked executable (ELF type {e_type})")
    raw = []
    for i in range(e_shnum):
        raw.append(struct.unpack_from("<IIIIIIIIII", blob, e_shoff + i * e_shentsize))
    names = blob[raw[e_shstrndx][4]:raw[e_shstrndx][4] + raw[e_shstrndx][5]]
    sections = []
    for i, (name, typ, flags, addr, off, size, link, info, _align, _entsize) in enumerate(raw):
        data = b"" if typ == SHT_NOBITS else blob[off:off + size]
        sections.append(Section(i, _cstring(names, name), typ, flags, addr, size, data, link, info))
    symbols = _read_symbols(sections)
    image = ElfImage(e_entry, sections, symbols)
    image.relocations = _read_relocations(sections, symbols)
    return image


def _read_symbols(sections):
    table = next((s for s in sections if s.type == SHT_SYMTAB), None)
    if table is None:
        raise ElfError("the ELF file has no symbol table (was it stripped?)")
    strings = sections[table.link].data
    symbols = []
    for off in range(0, len(table.data), 16):
        name, value, size, info, _other, shndx = struct.unpack_from("<IIIBBH", table.data, off)
        symbols.append(Symbol(_cstring(strings, name), value, size, info >> 4, info & 0xF, shndx))
    return symbols


def _read_relocations(sections, symbols):
    relocations = []
    for rel in sections:
        if rel.type == SHT_RELA:
            raise ElfError(f"{rel.name}: RELA relocations are not expected from an ARM link")
        if rel.type != SHT_REL:
            continue
        target = sections[rel.info]
        if not target.allocated:
            continue      # debugging information: not part of the image
        for off in range(0, len(rel.data), 8):
            r_offset, r_info = struct.unpack_from("<II", rel.data, off)
            relocations.append(Relocation(r_offset, r_info & 0xFF, symbols[r_info >> 8], target))
    return relocations
