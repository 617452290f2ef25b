"""Our smallest phone program and DLL against the reference producer's (Free
Pascal's ARM Windows CE compiler, built by tests/ceimage/fpc-reference),
field by field.

Fields that must agree are compared; these differ, by design:
- MajorOperatingSystemVersion/MajorSubsystemVersion (and minors): ours 5.02,
  the CE 5.2 kernel's own (a kernel refuses a newer one; an older one marks a
  program written for an older system); the reference writes 4.0 and 3.0;
- Characteristics bit IMAGE_FILE_RELOCS_STRIPPED: the reference strips the
  fixups, ours keeps them (a DLL needs them, and they let the loader move an
  executable);
- CheckSum: the reference writes 0, ours the true sum (CE checks neither);
- linker and image versions, sizes, addresses, the number of sections;
- sections only the reference has: .pdata (its run time's exception table)
  and .CRT (its run time's start-up data); only ours: .reloc, .rsrc;
- for a DLL, the image base (the reference's 0x10000000, ours 0x00010000:
  the loader places a DLL where it finds room and applies its fixups);
- the imported functions beyond MessageBoxW: the reference's run time imports
  dozens of coredll functions (and some from kernel32.dll), ours only what the
  program calls."""

CODE, INIT, UNINIT = 0x20, 0x40, 0x80
RELOCS_STRIPPED = 0x0001

AGREEING_FILE_FIELDS = ("Machine", "SizeOfOptionalHeader", "TimeDateStamp",
                        "PointerToSymbolTable", "NumberOfSymbols")
AGREEING_OPTIONAL_FIELDS = ("Magic", "Subsystem", "ImageBase", "SectionAlignment",
                            "FileAlignment", "NumberOfRvaAndSizes", "DllCharacteristics",
                            "LoaderFlags", "Reserved1", "SizeOfStackReserve", "SizeOfStackCommit",
                            "SizeOfHeapReserve", "SizeOfHeapCommit")
# Sections that both images have: the same flags.
COMMON_SECTIONS = (".text", ".rdata", ".data", ".bss", ".idata")
REQUIRED_SECTIONS = (".text", ".idata")
DIRECTORY_IMPORT, DIRECTORY_IAT = 1, 12


def _name(section):
    return section.Name.rstrip(b"\0").decode("ascii", "replace")


def _sections(pe):
    return {_name(s): s for s in pe.sections}


def _import_shape(pe):
    """What the import directory looks like, without sizes and addresses."""
    shape = []
    idata = _sections(pe).get(".idata")
    directory = pe.OPTIONAL_HEADER.DATA_DIRECTORY[DIRECTORY_IMPORT]
    iat = pe.OPTIONAL_HEADER.DATA_DIRECTORY[DIRECTORY_IAT]
    shape.append(("directory size is 20 per DLL plus an empty one",
                  directory.Size == 20 * (len(pe.DIRECTORY_ENTRY_IMPORT) + 1)))
    shape.append(("directory in .idata", idata is not None and idata.contains_rva(directory.VirtualAddress)))
    shape.append(("IAT directory given", iat.VirtualAddress != 0 and iat.Size != 0))
    for entry in pe.DIRECTORY_ENTRY_IMPORT:
        d = entry.struct
        shape.append(("lookup table present", d.OriginalFirstThunk != 0))
        shape.append(("not bound", d.TimeDateStamp == 0 and d.ForwarderChain == 0))
        shape.append(("address table in the IAT directory",
                      iat.VirtualAddress <= d.FirstThunk < iat.VirtualAddress + iat.Size))
        shape.append(("address table in .idata", idata is not None and idata.contains_rva(d.FirstThunk)))
        shape.append(("DLL name in lower case", entry.dll == entry.dll.lower()))
        for n, imp in enumerate(entry.imports):
            # By ordinal only where the imports table says so (image_checks checks that).
            shape.append(("imported by name", imp.import_by_ordinal or imp.name is not None))
            shape.append(("hint 0", imp.import_by_ordinal or imp.hint == 0))
            shape.append(("slot equals lookup entry in the file",
                          pe.get_dword_at_rva(d.FirstThunk + 4 * n)
                          == pe.get_dword_at_rva(d.OriginalFirstThunk + 4 * n)))
    return {what: all(ok for w, ok in shape if w == what) for what, _ in shape}


def _imports(pe):
    return {(e.dll.decode().lower(), i.name.decode()) for e in pe.DIRECTORY_ENTRY_IMPORT
            for i in e.imports if i.name}


def _export_shape(pe):
    d = pe.DIRECTORY_ENTRY_EXPORT
    names = [e.name for e in d.symbols if e.name]
    return {
        "not time-stamped, version 0": (d.struct.TimeDateStamp, d.struct.MajorVersion,
                                        d.struct.MinorVersion) == (0, 0, 0),
        "ordinal base 1": d.struct.Base == 1,
        "every function named": d.struct.NumberOfFunctions == d.struct.NumberOfNames == len(names),
        "names sorted": names == sorted(names),
        "directory in .edata": _sections(pe)[".edata"].contains_rva(
            pe.OPTIONAL_HEADER.DATA_DIRECTORY[0].VirtualAddress),
        "functions in .text": all(_sections(pe)[".text"].contains_rva(e.address) for e in d.symbols),
    }


def compare(ours, reference, must_import=("coredll.dll", "MessageBoxW")):
    """[(field, ours, reference)] for each field that must agree and does not;
    must_import: a (dll, function) that both must import (the tiny programs' call).
    For two DLLs the image base may differ (the loader places a DLL itself:
    the reference prefers 0x10000000, ours keeps the programs' 0x00010000),
    and the export directories must have the same shape."""
    out = []
    dll = bool(ours.FILE_HEADER.Characteristics & 0x2000)
    if dll:
        for what, (a, b) in {k: (v, _export_shape(reference)[k])
                             for k, v in _export_shape(ours).items()}.items():
            if a != b:
                out.append((f"export directory: {what}", a, b))
        for name in (".edata", ".reloc"):
            a, b = (_sections(pe).get(name) for pe in (ours, reference))
            if a is None or b is None or a.Characteristics != b.Characteristics:
                out.append((f"{name} flags", a and a.Characteristics, b and b.Characteristics))
    for f in AGREEING_FILE_FIELDS:
        a, b = getattr(ours.FILE_HEADER, f), getattr(reference.FILE_HEADER, f)
        if a != b:
            out.append((f, a, b))
    a = ours.FILE_HEADER.Characteristics & ~RELOCS_STRIPPED
    b = reference.FILE_HEADER.Characteristics & ~RELOCS_STRIPPED
    if a != b:
        out.append(("Characteristics (but RELOCS_STRIPPED)", a, b))
    for f in AGREEING_OPTIONAL_FIELDS:
        if dll and f == "ImageBase":
            continue
        a, b = getattr(ours.OPTIONAL_HEADER, f), getattr(reference.OPTIONAL_HEADER, f)
        if a != b:
            out.append((f, a, b))
    a, b = ours.sections[0].VirtualAddress, reference.sections[0].VirtualAddress
    if a != b:
        out.append(("first section's RVA", a, b))
    mine, theirs = _sections(ours), _sections(reference)
    for name in COMMON_SECTIONS:
        if name not in mine and name in REQUIRED_SECTIONS or name not in theirs:
            out.append((f"{name} present", name in mine, name in theirs))
        elif name not in mine:
            continue     # a program without data, say
        elif mine[name].Characteristics != theirs[name].Characteristics:
            out.append((f"{name} flags", mine[name].Characteristics, theirs[name].Characteristics))
    for name, entry_sections in (("entry point in .text", (mine, theirs)),):
        a, b = (s[".text"].contains_rva(pe.OPTIONAL_HEADER.AddressOfEntryPoint)
                for s, pe in zip(entry_sections, (ours, reference)))
        if a != b:
            out.append((name, a, b))
    a, b = _import_shape(ours), _import_shape(reference)
    for what in sorted(set(a) | set(b)):
        if a.get(what) != b.get(what):
            out.append((f"import directory: {what}", a.get(what), b.get(what)))
    wanted = must_import
    if wanted and (wanted not in _imports(ours) or wanted not in _imports(reference)):
        out.append((f"{wanted[1]} from {wanted[0]}", wanted in _imports(ours), wanted in _imports(reference)))
    return out
