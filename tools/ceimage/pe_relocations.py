"""Base relocations: one IMAGE_REL_BASED_HIGHLOW fixup for each 32-bit
absolute address that the link wrote into the image (R_ARM_ABS32 and its
kin, kept by `ld --emit-relocs`). PC-relative relocations need none: they
move with the image. An absolute value of a symbol that is not an address in
the image (an absolute symbol, an undefined weak one) needs none either."""

import struct

import elf_image
from pe_sections import LayoutError, section_at

REL_BASED_ABSOLUTE = 0
REL_BASED_HIGHLOW = 3

R_ARM_NONE, R_ARM_ABS32, R_ARM_TARGET1, R_ARM_V4BX, R_ARM_ABS32_NOI = 0, 2, 38, 40, 55
ABSOLUTE_32 = {R_ARM_ABS32, R_ARM_TARGET1, R_ARM_ABS32_NOI}
# PC-relative and marker relocations: branches, calls, literal loads, unwind tables.
NO_FIXUP = {R_ARM_NONE, 1, 3, 4, 10, 11, R_ARM_V4BX, 28, 29, 30, 42, 51, 102, 103}


def fixups(elf, sections, base):
    """The sorted RVAs of the places that hold absolute addresses."""
    places = set()
    for rel in elf.relocations:
        if rel.type in NO_FIXUP:
            continue
        if rel.type not in ABSOLUTE_32:
            raise LayoutError(f"relocation type {rel.type} at {rel.offset:#x} ({rel.symbol.name or rel.target.name}) "
                              f"cannot be expressed as a PE base relocation")
        if rel.symbol.shndx in (elf_image.SHN_UNDEF, elf_image.SHN_ABS):
            continue
        rva = rel.offset - base
        place = section_at(sections, rva)
        if place is None or rva + 4 > place.rva + len(place.data):
            raise LayoutError(f"an absolute address at {rel.offset:#x} lies outside the image's data")
        value = struct.unpack_from("<I", place.data, rva - place.rva)[0] - base
        if section_at(sections, value, inclusive_end=True) is None:
            raise LayoutError(f"the address at {rel.offset:#x} ({value + base:#x}, "
                              f"{rel.symbol.name or 'section'}) points into no section")
        places.add(rva)
    return sorted(places)


def encode(places):
    """The .reloc section's bytes: one block per 4 KB page, each padded to 4 bytes."""
    out = bytearray()
    pages = {}
    for rva in places:
        pages.setdefault(rva & ~0xFFF, []).append(rva & 0xFFF)
    for page in sorted(pages):
        entries = [(REL_BASED_HIGHLOW << 12) | offset for offset in pages[page]]
        if len(entries) % 2:
            entries.append(REL_BASED_ABSOLUTE << 12)
        out += struct.pack("<II", page, 8 + 2 * len(entries))
        out += struct.pack(f"<{len(entries)}H", *entries)
    return out
