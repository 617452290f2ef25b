"""Writes the PE file: the MS-DOS header, the PE headers, the section table,
the sections' raw data, and the checksum.

Fixed choices, for a Windows CE 5.2 (Windows Mobile 6.5) phone:
- machine 0x01C0 (ARM) when the code is all ARM state, 0x01C2 (ARM with
  Thumb, "ARMV4I") when the ELF marks Thumb code: an ARMV4I kernel runs both,
  and 0x01C0 tells the loader the program needs no Thumb support;
- subsystem 9 (Windows CE GUI), section alignment 0x1000, file alignment 0x200;
- operating system and subsystem version 5.02 unless told otherwise (see
  tools/ceimage/README.md);
- time stamp 0, so that the same input gives the same bytes."""

import struct

from pe_sections import (FLAGS_BSS, FLAGS_CODE, LayoutError, align)

FILE_ALIGNMENT = 0x200
SECTION_ALIGNMENT = 0x1000
MACHINE_ARM = 0x01C0
MACHINE_THUMB = 0x01C2
SUBSYSTEM_WINDOWS_CE_GUI = 9

EXECUTABLE_IMAGE = 0x0002
LINE_NUMS_STRIPPED = 0x0004
LOCAL_SYMS_STRIPPED = 0x0008
MACHINE_32BIT = 0x0100
DEBUG_STRIPPED = 0x0200
FILE_DLL = 0x2000

DIRECTORY_EXPORT, DIRECTORY_IMPORT, DIRECTORY_RESOURCE = 0, 1, 2
DIRECTORY_BASERELOC, DIRECTORY_IAT = 5, 12

DOS_HEADER_SIZE = 0x40
OPTIONAL_HEADER_SIZE = 224


def checksum(blob, field_offset):
    """The PE checksum: 16-bit one's-complement-style sum of the file with
    the checksum field taken as zero, plus the file's length."""
    total = 0
    data = bytearray(blob)
    data[field_offset:field_offset + 4] = b"\0\0\0\0"
    if len(data) % 2:
        data.append(0)
    for (word,) in struct.iter_unpack("<H", data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(blob)) & 0xFFFFFFFF


def write_pe(path, sections, options):
    """options: base, entry_rva, machine, dll, version (major, minor),
    stack (reserve, commit), directories {index: (rva, size)}."""
    headers_size = DOS_HEADER_SIZE + 4 + 20 + OPTIONAL_HEADER_SIZE + 40 * len(sections)
    headers_size = align(headers_size, FILE_ALIGNMENT)
    if headers_size > SECTION_ALIGNMENT:
        raise LayoutError("too many sections for the headers' page")
    raw = []
    pointer = headers_size
    for s in sections:
        size = 0 if s.uninitialized else align(len(s.data), FILE_ALIGNMENT)
        raw.append((pointer if size else 0, size))
        pointer += size
    image_size = align(sections[-1].end(), SECTION_ALIGNMENT)
    code = [s for s in sections if s.flags == FLAGS_CODE]
    data = [s for s in sections if s.flags != FLAGS_CODE]
    size_of = {
        "code": sum(r[1] for s, r in zip(sections, raw) if s.flags == FLAGS_CODE),
        "init": sum(r[1] for s, r in zip(sections, raw) if s.flags not in (FLAGS_CODE, FLAGS_BSS)),
        "bss": sum(align(s.size, FILE_ALIGNMENT) for s in sections if s.flags == FLAGS_BSS),
    }
    characteristics = (EXECUTABLE_IMAGE | LINE_NUMS_STRIPPED | LOCAL_SYMS_STRIPPED
                       | MACHINE_32BIT | DEBUG_STRIPPED | (FILE_DLL if options["dll"] else 0))
    out = bytearray(pointer)
    out[0:2] = b"MZ"
    struct.pack_into("<I", out, 0x3C, DOS_HEADER_SIZE)
    at = DOS_HEADER_SIZE
    out[at:at + 4] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", out, at + 4, options["machine"], len(sections), 0, 0, 0,
                     OPTIONAL_HEADER_SIZE, characteristics)
    opt = at + 24
    major, minor = options["version"]
    struct.pack_into("<HBBIIIIII", out, opt, 0x10B, 0, 0, size_of["code"], size_of["init"],
                     size_of["bss"], options["entry_rva"],
                     code[0].rva if code else 0, data[0].rva if data else 0)
    struct.pack_into("<IIIHHHHHHIIIIHHIIIIII", out, opt + 28,
                     options["base"], SECTION_ALIGNMENT, FILE_ALIGNMENT,
                     major, minor, 0, 0, major, minor, 0, image_size, headers_size, 0,
                     SUBSYSTEM_WINDOWS_CE_GUI, 0,
                     options["stack"][0], options["stack"][1], 0x100000, 0x1000, 0, 16)
    for index, (rva, size) in options["directories"].items():
        struct.pack_into("<II", out, opt + 96 + 8 * index, rva, size)
    table = opt + OPTIONAL_HEADER_SIZE
    for i, (s, (pointer, size)) in enumerate(zip(sections, raw)):
        struct.pack_into("<8sIIIIIIHHI", out, table + 40 * i, s.name.encode("ascii"),
                         s.size, s.rva, size, pointer, 0, 0, 0, 0, s.flags)
        if size:
            out[pointer:pointer + len(s.data)] = s.data
    checksum_field = opt + 64
    struct.pack_into("<I", out, checksum_field, checksum(out, checksum_field))
    with open(path, "wb") as f:
        f.write(out)
