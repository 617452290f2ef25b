#!/usr/bin/python3
"""ceimage: the last step of the phone build.

  ceimage.py thunks --imports TABLE --output FILE.s
      the import thunks and address slots of every function in the table;
  ceimage.py pe --elf FILE.elf --imports TABLE --output FILE.exe
              [--dll NAME.dll --exports FILE] [--resources FILE.res]
              [--version 5.02] [--stack RESERVE[,COMMIT]]
      a Windows CE PE image from an ELF linked by tools/ceimage/wince.ld.

Python 3 with its standard library only: it runs wherever the build runs."""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import elf_image                        # noqa: E402
import import_table                     # noqa: E402
import pe_exports                       # noqa: E402
import pe_file                          # noqa: E402
import pe_imports                       # noqa: E402
import pe_relocations                   # noqa: E402
import pe_resources                     # noqa: E402
from pe_sections import (FLAGS_CODE, FLAGS_READ_ONLY, FLAGS_RELOC, LayoutError,  # noqa: E402
                         PeSection, align, sections_from_elf, PAGE)

IMAGE_BASE = 0x00010000
IMPORT_SECTION = ".idata"


def _has_thumb_code(elf):
    return any(s.name == "$t" or s.name.startswith("$t.") for s in elf.symbols)


def _add_section(sections, name, flags, data):
    rva = align(sections[-1].end(), PAGE)
    sections.append(PeSection(name, rva, flags, bytearray(data)))
    return rva


def _version(text):
    major, _, minor = text.partition(".")
    return int(major), int(minor or 0)


def _stack(text):
    reserve, _, commit = text.partition(",")
    return int(reserve, 0), int(commit or "0x1000", 0)


def build(args):
    elf = elf_image.read_elf(args.elf)
    table = import_table.read_table(args.imports)
    sections = sections_from_elf(elf, IMAGE_BASE, read_only=(IMPORT_SECTION,))
    if not sections:
        raise LayoutError("the ELF file has no allocated sections")
    directories = {}
    places = pe_relocations.fixups(elf, sections, IMAGE_BASE)
    idata = next((s for s in sections if s.name == IMPORT_SECTION), None)
    if idata is not None:
        found = pe_imports.append_import_directory(elf, idata, IMAGE_BASE, table)
        following = [s for s in sections if s.rva > idata.rva]
        if following and idata.end() > following[0].rva:
            raise LayoutError(f"the import directory overruns {following[0].name}")
        if found:
            directories[pe_file.DIRECTORY_IMPORT], directories[pe_file.DIRECTORY_IAT] = found
    elif any(s.name.startswith(pe_imports.SLOT_PREFIX) for s in elf.symbols):
        raise LayoutError(f"import slots exist but no {IMPORT_SECTION} section")
    if args.dll:
        names = pe_exports.read_export_names(args.exports) if args.exports else []
        rva = align(sections[-1].end(), PAGE)
        data = pe_exports.export_section_data(elf, sections, IMAGE_BASE, args.dll, names, rva)
        _add_section(sections, ".edata", FLAGS_READ_ONLY, data)
        directories[pe_file.DIRECTORY_EXPORT] = (rva, len(data))
    if args.resources:
        rva = align(sections[-1].end(), PAGE)
        data = pe_resources.resource_section_data(pe_resources.read_res(args.resources), rva)
        _add_section(sections, ".rsrc", FLAGS_READ_ONLY, data)
        directories[pe_file.DIRECTORY_RESOURCE] = (rva, len(data))
    if places:
        data = pe_relocations.encode(places)
        rva = _add_section(sections, ".reloc", FLAGS_RELOC, data)
        directories[pe_file.DIRECTORY_BASERELOC] = (rva, len(data))
    entry_rva = elf.entry - IMAGE_BASE
    entry_section = next((s for s in sections if s.rva <= entry_rva < s.end()), None)
    if entry_section is None or entry_section.flags != FLAGS_CODE or entry_rva & 1:
        raise LayoutError(f"the entry point {elf.entry:#x} is not ARM code in a code section")
    pe_file.write_pe(args.output, sections, {
        "base": IMAGE_BASE, "entry_rva": entry_rva, "dll": bool(args.dll),
        "machine": pe_file.MACHINE_THUMB if _has_thumb_code(elf) else pe_file.MACHINE_ARM,
        "version": _version(args.version), "stack": _stack(args.stack),
        "directories": directories})


def thunks(args):
    text = import_table.thunk_assembly(import_table.read_table(args.imports))
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    parser = argparse.ArgumentParser(prog="ceimage")
    commands = parser.add_subparsers(dest="command", required=True)
    t = commands.add_parser("thunks", help="write the import thunks")
    t.add_argument("--imports", required=True)
    t.add_argument("--output", required=True)
    p = commands.add_parser("pe", help="write a PE image from a linked ELF")
    p.add_argument("--elf", required=True)
    p.add_argument("--imports", required=True)
    p.add_argument("--output", required=True)
    p.add_argument("--dll", metavar="NAME.dll", help="write a DLL of this name")
    p.add_argument("--exports", help="file of the DLL's exported names, one a line")
    p.add_argument("--resources", help="compiled resources (.res)")
    p.add_argument("--version", default="5.02", help="OS and subsystem version")
    p.add_argument("--stack", default="0x40000,0x1000", help="stack reserve[,commit]")
    args = parser.parse_args(argv)
    try:
        (thunks if args.command == "thunks" else build)(args)
    except (LayoutError, elf_image.ElfError, import_table.TableError, OSError) as e:
        print(f"ceimage: {e}", file=sys.stderr)
        if args.command == "pe" and os.path.exists(args.output):
            os.remove(args.output)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
