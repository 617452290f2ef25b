"""The phone's imports table (platform/wince/imports.txt) against a second
source of what the phone's DLLs export: Free Pascal's Windows CE units
(Debian's fpc-source), whose coredll declarations come with the DLL's export
list. Every function the table imports by name must be one that Free Pascal
also finds by name in that DLL, save the few it does not declare at all;
one that Free Pascal imports by ordinal only (the DLL exports it without its
name, and refuses a program that imports it by name) must be imported by
that same ordinal."""

import glob
import os
import re
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "ceimage"))
import import_table  # noqa: E402  (the image writer's own reader of the table)

# Where Free Pascal declares each DLL's functions.
SOURCES = {
    "coredll.dll": "rtl/wince/wininc/coredll.inc",
    "aygshell.dll": "packages/winceunits/src/aygshell.pp",
    "oleaut32.dll": "packages/winceunits/src/oleauto.pp",
}
# Functions of the table that Free Pascal's units do not declare: only the
# phone can say whether they are exported by name.
UNDECLARED = {"AlphaBlend", "CoInitializeEx", "CoUninitialize", "CoCreateInstance"}

BY_NAME = re.compile(r"external\s+\w+\s+name\s+'(\w+)'")
EXPORT_LINE = re.compile(r"^\s*[0-9A-F]+\s+(?:__imp_)?([A-Za-z_]\w*)\s*$")
BY_ORDINAL = re.compile(r"(?:function|procedure)\s+(\w+)\b.*external\s+\w+\s+index\s+(\d+)", re.IGNORECASE)


def fpc_root():
    roots = sorted(glob.glob("/usr/share/fpcsrc/*/"))
    return roots[-1] if roots else None


def declarations(path):
    """(names found by name, {name: ordinal} of functions imported by ordinal only)."""
    names, ordinals = set(), {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.lstrip().startswith("//"):
                continue  # a declaration left out
            names.update(BY_NAME.findall(line))
            export = EXPORT_LINE.match(line)
            if export:
                names.add(export.group(1))
            for name, ordinal in BY_ORDINAL.findall(line):
                ordinals[name] = int(ordinal)
    return names, ordinals


@unittest.skipIf(fpc_root() is None, "fpc-source is not installed")
class ImportNames(unittest.TestCase):
    def setUp(self):
        self.table = import_table.read_table(os.path.join(ROOT, "platform", "wince", "imports.txt"))
        self.known = {dll: declarations(os.path.join(fpc_root(), path)) for dll, path in SOURCES.items()}

    def test_every_name_is_one_the_second_source_knows_in_that_dll(self):
        unknown = [f"{dll} {function}" for function, dll in self.table.items()
                   if function not in UNDECLARED and function not in self.table.ordinals
                   and function not in self.known.get(dll, (set(), {}))[0]]
        self.assertEqual(unknown, [])

    def test_what_is_exported_by_ordinal_only_is_imported_by_that_ordinal(self):
        expected = {f"{dll} {function}": self.known[dll][1][function]
                    for function, dll in self.table.items()
                    if dll in self.known and function in self.known[dll][1]}
        ours = {f"{self.table[function]} {function}": ordinal for function, ordinal in self.table.ordinals.items()}
        self.assertEqual(ours, expected)

    def test_the_reader_sees_what_it_must(self):
        names, ordinals = declarations(os.path.join(fpc_root(), SOURCES["coredll.dll"]))
        self.assertIn("CreateFileW", names)
        self.assertIn("CeGenRandom", names)  # from the export list
        self.assertNotIn("InterlockedIncrement", names)  # declared only in a comment
        self.assertEqual(declarations(os.path.join(fpc_root(), SOURCES["aygshell.dll"]))[1].get("SHLoadImageFile"), 75)


if __name__ == "__main__":
    unittest.main()
