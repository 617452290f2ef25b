"""PE sections of the image: those made from the ELF's allocated sections, and
the ones the tool adds (import directory, exports, resources, fixups)."""

from dataclasses import dataclass, field

import elf_image

PAGE = 0x1000

CODE = 0x00000020
INITIALIZED = 0x00000040
UNINITIALIZED = 0x00000080
DISCARDABLE = 0x02000000
EXECUTE = 0x20000000
READ = 0x40000000
WRITE = 0x80000000

# The flags of each kind of section, as the PE format defines them.
FLAGS_CODE = CODE | EXECUTE | READ
FLAGS_READ_ONLY = INITIALIZED | READ
FLAGS_DATA = INITIALIZED | READ | WRITE
FLAGS_BSS = UNINITIALIZED | READ | WRITE
FLAGS_RELOC = INITIALIZED | DISCARDABLE | READ


class LayoutError(Exception):
    pass


@dataclass
class PeSection:
    name: str
    rva: int
    flags: int
    data: bytearray = field(default_factory=bytearray)
    virtual_size: int = 0     # at least len(data)

    @property
    def size(self):
        return max(self.virtual_size, len(self.data))

    @property
    def uninitialized(self):
        return bool(self.flags & UNINITIALIZED)

    def end(self):
        return self.rva + self.size


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def _flags_of(elf_sections):
    if all(s.nobits for s in elf_sections):
        return FLAGS_BSS
    if any(s.flags & elf_image.SHF_EXECINSTR for s in elf_sections):
        return FLAGS_CODE
    if any(s.flags & elf_image.SHF_WRITE for s in elf_sections):
        return FLAGS_DATA
    return FLAGS_READ_ONLY


def sections_from_elf(elf, base, read_only=()):
    """Groups the allocated ELF sections into PE sections: a section that starts
    on a page starts a PE section, one that does not joins the one before.
    Sections named in read_only are written without the write flag (the
    import address slots: the loader fills them before the program runs)."""
    groups = []
    for s in elf.allocated_sections():
        if s.addr < base + PAGE:
            raise LayoutError(f"{s.name} at {s.addr:#x} lies in the headers' page "
                              f"(the image starts at {base:#x})")
        if s.addr % PAGE == 0 or not groups:
            if s.addr % PAGE:
                raise LayoutError(f"{s.name} at {s.addr:#x}: the first section must start on a page")
            groups.append([s])
        else:
            groups[-1].append(s)
    sections = []
    for group in groups:
        first = group[0]
        kinds = {s.flags & (elf_image.SHF_WRITE | elf_image.SHF_EXECINSTR) for s in group}
        if len(kinds) > 1:
            raise LayoutError("sections of different access share a page run: "
                              + ", ".join(s.name for s in group) + "; start each on a page")
        rva = first.addr - base
        if sections and rva < sections[-1].end():
            raise LayoutError(f"{first.name} at {first.addr:#x} overlaps {sections[-1].name}")
        flags = _flags_of(group)
        if first.name in read_only and flags == FLAGS_DATA:
            flags = FLAGS_READ_ONLY
        pe = PeSection(first.name[:8], rva, flags)
        for s in group:
            offset = s.addr - first.addr
            if offset < len(pe.data) or offset < pe.virtual_size:
                raise LayoutError(f"{s.name} overlaps the section before it")
            if s.nobits:
                if flags != FLAGS_BSS:
                    raise LayoutError(f"{s.name}: uninitialized data after initialized data "
                                      f"in one page run; start it on a page")
                pe.virtual_size = offset + s.size
            else:
                pe.data.extend(b"\0" * (offset - len(pe.data)))
                pe.data.extend(s.data)
        sections.append(pe)
    return sections


def section_at(sections, rva, inclusive_end=False):
    for s in sections:
        if s.rva <= rva < s.end() or (inclusive_end and rva == s.end()):
            return s
    return None
