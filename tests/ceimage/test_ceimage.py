"""Tests of the phone's image writer (tools/ceimage), run by tests/ceimage/run.

The images are read back with pefile and compared with what binutils read
from the ELF they were written from (image_checks.py), and the smallest one
with the Free Pascal reference (reference_compare.py). Environment:
  CEIMAGE_TINY      build folder of tests/ceimage/tiny (required)
  CEIMAGE_FPC       the reference producer's program (required)
  CEIMAGE_PHONE     build folder of the phone build (optional: its two programs
                    and the install package's setup DLL)"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import pefile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "ceimage"))

import image_checks as checks        # noqa: E402
import import_table                  # noqa: E402
import reference_compare             # noqa: E402

CEIMAGE = os.path.join(ROOT, "tools", "ceimage", "ceimage.py")
LINKER_SCRIPT = os.path.join(ROOT, "tools", "ceimage", "wince.ld")
TINY = os.environ.get("CEIMAGE_TINY", os.path.join(ROOT, "build", "ceimage", "tiny"))
TINY_TABLE = os.path.join(HERE, "tiny", "imports.txt")
SETUP_EXPORTS = ["Install_Init", "Install_Exit", "Uninstall_Init", "Uninstall_Exit"]
ICON = os.path.join(ROOT, "refreshtool", "tovian_refresh.ico")
FPC_DLL_NAME = "tinylib.dll"      # beside the reference's program


def tiny(name):
    return os.path.join(TINY, name)


class TinyImages(unittest.TestCase):
    """The executable and the DLL that tests/ceimage/tiny builds through the CMake function."""

    def setUp(self):
        self.table = import_table.read_table(TINY_TABLE)

    def test_executable_passes_every_check(self):
        self.assertEqual(checks.check_image(tiny("tiny.exe"), tiny("tiny.elf"), self.table,
                                            "WinMainCRTStartup"), [])

    def test_cpp_executable_passes_every_check(self):
        # constructor table, vtables, libgcc's division, a jump table
        self.assertEqual(checks.check_image(tiny("tiny_cpp.exe"), tiny("tiny_cpp.elf"), self.table,
                                            "WinMainCRTStartup"), [])

    def test_dll_passes_every_check_and_exports_the_setup_functions(self):
        self.assertEqual(checks.check_image(tiny("tiny_setup.dll"), tiny("tiny_setup.elf"),
                                            self.table, "DllMainCRTStartup", dll=True), [])
        pe = pefile.PE(tiny("tiny_setup.dll"))
        self.assertEqual(checks.check_exports(pe, tiny("tiny_setup.elf"), "tiny_setup.dll",
                                              SETUP_EXPORTS), [])

    def test_resources_of_tovian_refresh(self):
        pe = pefile.PE(tiny("tiny.exe"))
        self.assertEqual(checks.check_tovian_resources(pe, ICON), [])

    def test_only_called_functions_are_imported_and_each_dll_once(self):
        exe, dll = pefile.PE(tiny("tiny.exe")), pefile.PE(tiny("tiny_setup.dll"))
        self.assertEqual({(e.dll, tuple(sorted(i.name for i in e.imports)))
                          for e in exe.DIRECTORY_ENTRY_IMPORT},
                         {(b"coredll.dll", (b"GetTickCount", b"MessageBoxW"))})
        self.assertEqual([(e.dll, [i.name for i in e.imports]) for e in dll.DIRECTORY_ENTRY_IMPORT],
                         [(b"coredll.dll", [b"MessageBoxW"]), (b"ole32.dll", [b"CoInitializeEx"])])


def relink(build, elf, out, base):
    """Runs the link of `elf` (a path in the ninja build folder `build`) once more,
    writing `out` at image base `base`, without the steps that follow the link."""
    lines = run("ninja", "-C", build, "-t", "commands", elf).stdout.strip().splitlines()
    command = lines[-1].split(" && cd ", 1)[0]
    if f"-o {elf} " not in command or "-Wl,-T," not in command:
        raise AssertionError(f"not a link of {elf}: {command}")
    command = re.sub(r"-Wl,-Map=\S+", f"-Wl,-Map={out}.map", command)
    # Before the script, which asks whether the symbol is defined.
    command = command.replace(f"-o {elf} ", f"-o {out} ").replace(
        "-Wl,-T,", f"-Wl,--defsym=__image_base={base:#x} -Wl,-T,")
    done = subprocess.run(command, shell=True, cwd=build, capture_output=True, text=True)
    if done.returncode:
        raise AssertionError(f"the second link failed: {done.stderr}")


class FixupsAgainstSecondLink(unittest.TestCase):
    """The same objects linked by ld at another base equal the image moved by its fixups."""

    MOVED = 0x00400000

    def relink(self, elf, out):
        relink(TINY, elf, out, self.MOVED)

    def test_moved_images_equal_the_second_link(self):
        for elf, image in (("tiny_cpp.elf", "tiny_cpp.exe"), ("tiny_setup.elf", "tiny_setup.dll")):
            with self.subTest(image=image), tempfile.TemporaryDirectory() as tmp:
                moved = os.path.join(tmp, "moved.elf")
                self.relink(elf, moved)
                self.assertEqual(checks.check_against_second_link(tiny(image), moved, self.MOVED), [])

    def test_a_lost_fixup_shows(self):
        with tempfile.TemporaryDirectory() as tmp:
            moved = os.path.join(tmp, "moved.elf")
            self.relink("tiny_cpp.elf", moved)
            image = os.path.join(tmp, "tiny_cpp.exe")
            pe = pefile.PE(tiny("tiny_cpp.exe"))
            pe.DIRECTORY_ENTRY_BASERELOC[0].entries[0].struct.Data = 0
            pe.write(image)
            pe.close()
            self.assertEqual(len(checks.check_against_second_link(image, moved, self.MOVED)), 1)


class CheckerFindsFaults(unittest.TestCase):
    """The checks fail on an image with a fault put into it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.table = import_table.read_table(TINY_TABLE)
        self.path = os.path.join(self.dir, "tiny_setup.dll")
        shutil.copy(tiny("tiny_setup.dll"), self.path)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def problems(self, table=None):
        return checks.check_image(self.path, tiny("tiny_setup.elf"), table or self.table,
                                  "DllMainCRTStartup", dll=True)

    def patch(self, change):
        pe = pefile.PE(self.path)
        change(pe)
        pe.OPTIONAL_HEADER.CheckSum = pe.generate_checksum()
        pe.write(self.path)
        pe.close()

    def test_table_naming_another_dll(self):
        table = dict(self.table, CoInitializeEx="coredll.dll")
        self.assertIn("CoInitializeEx is imported from ole32.dll, the table says coredll.dll",
                      self.problems(table))

    def test_writable_code(self):
        def change(pe):
            pe.sections[0].Characteristics |= checks.WRITE
        self.patch(change)
        self.assertTrue(any(".text: writable and executable" in p for p in self.problems()))

    def test_lost_fixup(self):
        def change(pe):
            pe.DIRECTORY_ENTRY_BASERELOC[0].entries[0].struct.Data = 0   # becomes padding
        self.patch(change)
        self.assertTrue(any("has no fixup" in p for p in self.problems()))

    def test_fixup_pointing_outside_the_image(self):
        def change(pe):
            rva = pe.DIRECTORY_ENTRY_BASERELOC[0].entries[0].rva
            pe.set_dword_at_rva(rva, 0x00F00000)
        self.patch(change)
        self.assertTrue(any("in no section" in p for p in self.problems()))

    def test_wrong_entry_and_checksum(self):
        with open(self.path, "rb") as f:
            data = bytearray(f.read())
        pe = pefile.PE(data=bytes(data))
        offset = pe.OPTIONAL_HEADER.get_field_absolute_offset("AddressOfEntryPoint")
        struct.pack_into("<I", data, offset, pe.OPTIONAL_HEADER.AddressOfEntryPoint + 4)
        with open(self.path, "wb") as f:
            f.write(data)
        problems = self.problems()
        self.assertIn("entry point 0x108c is not DllMainCRTStartup", problems)
        self.assertTrue(any(p.startswith("CheckSum is") for p in problems))


def run(*command, **kw):
    return subprocess.run(command, capture_output=True, text=True, **kw)


class WriterOnSmallInputs(unittest.TestCase):
    """ELF images made from a few lines of assembly, for what C does not easily give."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def link(self, assembly, table_text, thumb=False):
        """Returns (exit code, stderr, image path, elf path)."""
        table = os.path.join(self.dir, "imports.txt")
        with open(table, "w") as f:
            f.write(table_text)
        thunks = os.path.join(self.dir, "thunks.s")
        subprocess.run([sys.executable, CEIMAGE, "thunks", "--imports", table, "--output", thunks],
                       check=True)
        source = os.path.join(self.dir, "main.s")
        with open(source, "w") as f:
            f.write(assembly)
        objects = []
        for s in (source, thunks):
            o = s + ".o"
            arch = ["-march=armv4t"] + (["-mthumb-interwork"] if thumb else [])
            subprocess.run(["arm-none-eabi-as", *arch, s, "-o", o], check=True)
            objects.append(o)
        elf = os.path.join(self.dir, "main.elf")
        subprocess.run(["arm-none-eabi-ld", "-T", LINKER_SCRIPT, "--gc-sections", "--emit-relocs",
                        "-e", "WinMainCRTStartup", *objects, "-o", elf], check=True)
        image = os.path.join(self.dir, "main.exe")
        done = run(sys.executable, CEIMAGE, "pe", "--elf", elf, "--imports", table, "--output", image)
        return done.returncode, done.stderr, image, elf

    ENTRY = ("\t.text\n\t.global WinMainCRTStartup\n\t.type WinMainCRTStartup, %function\n"
             "WinMainCRTStartup:\n")

    def test_import_missing_from_the_table_is_refused(self):
        code, err, image, _ = self.link(self.ENTRY + "\tbl Sleep\n\tbx lr\n",
                                        "coredll.dll Sleep\n")
        self.assertEqual(code, 0, err)
        # The same ELF written with a table that lacks the function.
        other = os.path.join(self.dir, "other.txt")
        with open(other, "w") as f:
            f.write("coredll.dll MessageBoxW\n")
        done = run(sys.executable, CEIMAGE, "pe", "--elf", os.path.join(self.dir, "main.elf"),
                   "--imports", other, "--output", image)
        self.assertEqual(done.returncode, 1)
        self.assertIn("Sleep is imported but the imports table does not list it", done.stderr)
        self.assertFalse(os.path.exists(image))

    def test_relocation_without_a_pe_form_is_refused(self):
        # movw r0, #:lower16:WinMainCRTStartup (ARMv6T2 and later; here only its relocation)
        code, err, _, _ = self.link(self.ENTRY + "\t.reloc ., R_ARM_MOVW_ABS_NC, WinMainCRTStartup\n"
                                    "\t.word 0xe3000000\n\tbx lr\n", "")
        self.assertEqual(code, 1)
        self.assertIn("cannot be expressed as a PE base relocation", err)

    def test_fixups_across_pages_and_none_for_weak_undefined(self):
        body = self.ENTRY + "\tldr r0, =table\n\tbx lr\n\t.data\ntable:\n" + "".join(
            f"\t.word WinMainCRTStartup + {i}\n\t.space 1020\n" for i in range(6))
        body += "\t.weak missing\n\t.word missing\n"
        code, err, image, elf = self.link(body, "")
        self.assertEqual(code, 0, err)
        pe = pefile.PE(image)
        places = [r.rva for b in pe.DIRECTORY_ENTRY_BASERELOC for r in b.entries if r.type == 3]
        self.assertEqual(places, [0x1008] + [0x2000 + 1024 * i for i in range(6)])
        self.assertEqual([b.struct.VirtualAddress for b in pe.DIRECTORY_ENTRY_BASERELOC],
                         [0x1000, 0x2000, 0x3000])
        self.assertEqual(checks.check_relocations(pe, elf), [])

    def test_thumb_code_marks_the_machine_thumb(self):
        body = (self.ENTRY + "\tbx lr\n\t.thumb\n\t.global helper\n\t.thumb_func\nhelper:\n"
                "\tbx lr\n")
        code, err, image, elf = self.link(body, "")
        self.assertEqual(code, 0, err)
        self.assertEqual(pefile.PE(image).FILE_HEADER.Machine, 0x01C2)
        self.assertEqual(checks.check_headers(pefile.PE(image), elf, dll=False), [])

    def test_slots_of_three_dlls_each_end_in_a_zero_word(self):
        body = self.ENTRY + "\tbl A1\n\tbl B1\n\tbl C1\n\tbl A2\n\tbx lr\n"
        table = "b.dll B1\na.dll A1\nc.dll C1\na.dll A2\na.dll A3\n"
        code, err, image, elf = self.link(body, table)
        self.assertEqual(code, 0, err)
        pe = pefile.PE(image)
        self.assertEqual([(e.dll, sorted(i.name for i in e.imports)) for e in pe.DIRECTORY_ENTRY_IMPORT],
                         [(b"a.dll", [b"A1", b"A2"]), (b"b.dll", [b"B1"]), (b"c.dll", [b"C1"])])
        self.assertEqual(checks.check_imports(pe, elf, import_table.parse_table(table)), [])


    def test_a_function_the_table_imports_by_ordinal(self):
        body = self.ENTRY + "\tbl Sleep\n\tbl MessageBoxW\n\tbx lr\n"
        table = "coredll.dll Sleep @499\ncoredll.dll MessageBoxW\n"
        code, err, image, elf = self.link(body, table)
        self.assertEqual(code, 0, err)
        pe = pefile.PE(image)
        imports = {(i.name, i.ordinal if i.import_by_ordinal else None)
                   for e in pe.DIRECTORY_ENTRY_IMPORT for i in e.imports}
        self.assertEqual(imports, {(None, 499), (b"MessageBoxW", None)})
        self.assertEqual(checks.check_imports(pe, elf, import_table.parse_table(table)), [])
        self.assertCountEqual(checks.check_imports(pe, elf, import_table.parse_table(
            "coredll.dll Sleep @500\ncoredll.dll MessageBoxW @7\n")),
            ["coredll.dll: ordinal 499 is imported, the table has none",
             "Sleep: its thunk is linked but it is not imported",
             "MessageBoxW is imported by name, the table says by ordinal"])


class ImportTable(unittest.TestCase):
    CASES = [
        ("coredll.dll Sleep @0\n", "expected `<dll> <function> [@<ordinal 1-65535>]`"),
        ("coredll.dll Sleep @65536\n", "expected `<dll> <function> [@<ordinal 1-65535>]`"),
        ("coredll.dll Sleep 12\n", "expected `<dll> <function> [@<ordinal 1-65535>]`"),
        ("coredll.dll Sleep extra\n", "expected `<dll> <function>"),
        ("coredll Sleep\n", "is not a DLL name"),
        ("coredll.dll 9lives\n", "is not a function name"),
        ("coredll.dll Sleep\nole32.dll Sleep\n", "Sleep is listed twice (coredll.dll and ole32.dll)"),
    ]

    def test_malformed_tables_are_refused_with_the_line(self):
        for text, message in self.CASES:
            with self.subTest(text=text):
                with self.assertRaises(import_table.TableError) as caught:
                    import_table.parse_table(text, "t")
                self.assertIn(message, str(caught.exception))

    def test_comments_blank_lines_case_and_ordinals(self):
        table = import_table.parse_table("# c\n\nCOREDLL.DLL Sleep  # why\ncoredll.dll Foo @12\n")
        self.assertEqual(table, {"Sleep": "coredll.dll", "Foo": "coredll.dll"})
        self.assertEqual(table.ordinals, {"Foo": 12})

    # From the Windows CE / Windows Mobile reference pages: what the phone lacks,
    # and what lives in another DLL than on desktop Windows.
    ABSENT = ["MoveFileExW", "rand_s", "abort", "signal", "GetCurrentProcessId",
              "__wgetmainargs", "_initterm", "GetStartupInfoW", "SetUnhandledExceptionFilter"]
    HOME = {"AlphaBlend": "coredll.dll", "ShellExecuteEx": "coredll.dll",
            "ShellExecuteExW": "coredll.dll", "SHGetSpecialFolderPath": "coredll.dll",
            "SHGetSpecialFolderPathW": "coredll.dll", "SHLoadImageFile": "aygshell.dll"}
    PHONE_DLLS = {"coredll.dll", "aygshell.dll", "ole32.dll", "oleaut32.dll"}

    def test_the_phone_table_names_only_what_the_phone_has_where_it_has_it(self):
        table = import_table.read_table(os.path.join(ROOT, "platform", "wince", "imports.txt"))
        self.assertIn("MessageBoxW", table)
        self.assertEqual([f for f in self.ABSENT if f in table], [])
        self.assertEqual({f: table[f] for f in self.HOME if f in table},
                         {f: d for f, d in self.HOME.items() if f in table})
        self.assertLessEqual(set(table.values()), self.PHONE_DLLS)


class FreePascalReference(unittest.TestCase):
    def test_agrees_on_every_field_that_must_agree(self):
        ours = pefile.PE(tiny("tiny.exe"))
        reference = pefile.PE(os.environ["CEIMAGE_FPC"])
        self.assertEqual(reference_compare.compare(ours, reference), [])

    def test_dll_agrees_on_every_field_that_must_agree(self):
        ours = pefile.PE(tiny("tiny_setup.dll"))
        reference = pefile.PE(os.path.join(os.path.dirname(os.environ["CEIMAGE_FPC"]), FPC_DLL_NAME))
        self.assertEqual(reference_compare.compare(ours, reference), [])

    def test_the_comparison_sees_a_difference(self):
        ours = pefile.PE(tiny("tiny.exe"))
        reference = pefile.PE(os.environ["CEIMAGE_FPC"])
        ours.FILE_HEADER.Machine = 0x01C2
        ours.sections[2].Characteristics |= 0x20000000
        self.assertEqual([f for f, _, _ in reference_compare.compare(ours, reference)],
                         ["Machine", ".data flags"])


PHONE = os.environ.get("CEIMAGE_PHONE")
PROGRAMS = [("Orvalink", None), ("TovianRefresh", ICON)]


@unittest.skipUnless(PHONE, "no phone build given (CEIMAGE_PHONE)")
class PhonePrograms(unittest.TestCase):
    """The phone build's two programs and the install package's setup DLL:
    every check, imports from the phone's table."""

    def find(self, name):
        for folder, _, files in os.walk(PHONE):
            if name in files:
                return os.path.join(folder, name)
        self.fail(f"{name} not found under {PHONE}")

    def test_programs(self):
        table = import_table.read_table(os.path.join(ROOT, "platform", "wince", "imports.txt"))
        for name, icon in PROGRAMS:
            with self.subTest(program=name):
                image, elf = self.find(name + ".exe"), self.find(name + ".elf")
                self.assertEqual(checks.check_image(image, elf, table, "WinMainCRTStartup"), [])
                pe = pefile.PE(image)
                self.assertEqual(reference_compare.compare(pe, pefile.PE(os.environ["CEIMAGE_FPC"]),
                                                              must_import=None), [])
                if icon:
                    self.assertEqual(checks.check_tovian_resources(pe, icon), [])
                self.assert_second_link(image, elf)

    def assert_second_link(self, image, elf):
        with tempfile.TemporaryDirectory() as tmp:
            moved = os.path.join(tmp, "moved.elf")
            relink(PHONE, os.path.relpath(elf, PHONE), moved, FixupsAgainstSecondLink.MOVED)
            self.assertEqual(checks.check_against_second_link(
                image, moved, FixupsAgainstSecondLink.MOVED), [])

    def test_setup_dll(self):
        table = import_table.read_table(os.path.join(ROOT, "platform", "wince", "imports.txt"))
        image, elf = self.find("OrvalinkSetup.dll"), self.find("OrvalinkSetup.elf")
        self.assertEqual(checks.check_image(image, elf, table, "DllMainCRTStartup", dll=True), [])
        pe = pefile.PE(image)
        self.assertEqual(checks.check_exports(pe, elf, "OrvalinkSetup.dll", SETUP_EXPORTS), [])
        reference = pefile.PE(os.path.join(os.path.dirname(os.environ["CEIMAGE_FPC"]), FPC_DLL_NAME))
        self.assertEqual(reference_compare.compare(pe, reference, must_import=None), [])
        self.assert_second_link(image, elf)


if __name__ == "__main__":
    unittest.main()
