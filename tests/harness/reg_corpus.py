"""A seeded generator of .reg files for the registry differential: the forms
registry editors export and authors write (both headers, the three line ends,
escapes, every value kind, hex data continued across comment and blank lines,
deletions, letter case), and now and then one line that the registry editor
skips or warns about. Every file writes below HKEY_CURRENT_USER\\Software\\OrvaDiff.

Each file comes with the names of the constructs it holds that matter to the
comparison (reg_differential.EXCEPTIONS)."""

import random

BASE = "HKEY_CURRENT_USER\\Software\\OrvaDiff"
HEADER5 = "Windows Registry Editor Version 5.00"
# A line the registry editor skips (or imports with a warning), which the
# reader refuses: the file is refused as a whole.
BAD_LINES = (
    '"a"="C:\\Windows"',           # an unknown escape
    '"a"=DWORD:00000001',          # a keyword in capitals
    '"a"=HEX:01',
    '"a"=dword:123456789',         # nine digits
    '"a"="x" y',                   # text after the text
    '"a"=hex:01 ,02',              # a blank before a comma
    '"a"=hex:001',                 # a three-digit byte
    '"a"=hex:01,,02',              # an empty byte
    '"a"=str:"x"',                 # no such kind
    '"a"',                         # no =
    "[HKCU\\Software\\OrvaDiff\\short]",  # an abbreviated root
    "[" + BASE + "\\\\twice]",     # an empty key name part
    "[HKEY_NOWHERE\\x]",           # no such root
    "hello",                       # none of the line kinds
)


class Writer:
    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.tags = set()
        self.keys = []

    def name(self):
        r = self.rng
        word = "".join(r.choice("abcdefghijXYZ_0123") for _ in range(r.randint(1, 6)))
        if r.random() < 0.1:
            word += r.choice([' x', '=y', '"q', '\\b', '\t'])
        return word

    def quoted(self, text):
        return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'

    def key_path(self):
        r = self.rng
        if self.keys and r.random() < 0.3:
            path = r.choice(self.keys)
            return path.upper() if r.random() < 0.3 else path
        parts = [r.choice(["a", "b", "Key", "Sub", "x y", "q]r", '"z"']) for _ in range(r.randint(0, 3))]
        path = "\\".join([BASE] + parts)
        self.keys.append(path)
        return path

    def key_line(self):
        r = self.rng
        path = self.key_path()
        if r.random() < 0.1:
            self.lines.append(f"[-{path}]")
            return False
        ending = r.choice(["", "", "", "\\", " ", ";c"]) if r.random() < 0.2 else ""
        indent = " " * r.randint(1, 2) if r.random() < 0.1 else ""
        if ending == "\\":
            self.lines.append(f"{indent}[{path}\\]")
        else:
            self.lines.append(f"{indent}[{path}]{ending}")
        return True

    def value_name(self):
        r = self.rng
        choice = r.random()
        if choice < 0.1:
            return "@"
        if choice < 0.15:
            return '""'
        return self.quoted(self.name())

    def hex_value(self, type_text, data):
        r = self.rng
        items = [f"{b:02x}" if r.random() < 0.9 else f"{b:x}" for b in data]
        out, column = type_text, len(type_text)
        lines = []
        for i, item in enumerate(items):
            out += item
            column += len(item)
            if i + 1 < len(items):
                out += ","
                if r.random() < 0.15:
                    lines.append(out + "\\")
                    if r.random() < 0.3:
                        lines.append(r.choice(["; between", "  ;indented", ""]))
                    out = " " * r.randint(0, 3)
        if items and r.random() < 0.1:
            out += ","
        lines.append(out)
        return lines

    def string_bytes(self, regedit4, type_):
        r = self.rng
        text = self.name()
        if type_ == 7:
            text += "\0" + self.name()
        raw = text.encode("latin-1") if regedit4 else text.encode("utf-16-le")
        unit = b"\0" if regedit4 else b"\0\0"
        terminators = 2 if type_ == 7 else 1
        if r.random() < 0.15:
            self.tags.add("unterminated")
            cut = r.randint(0, 1)
            return raw + unit * (terminators - 1) + (b"\0" if cut else b"")
        return raw + unit * terminators

    def value_line(self, regedit4):
        r = self.rng
        left = self.value_name()
        eq = r.choice(["=", "=", "=", " = ", "= "])
        kind = r.random()
        comment = r.choice(["", "", "", " ;c", ";c"])
        if kind < 0.3:
            text = self.name() + (r.choice(['"', "\\", "\t", " "]) if r.random() < 0.3 else "")
            self.lines.append(f"{left}{eq}{self.quoted(text)}{comment}")
        elif kind < 0.5:
            digits = f"{r.getrandbits(32):0{r.randint(1, 8)}x}"[-8:]
            self.lines.append(f"{left}{eq}dword:{digits}{comment}")
        elif kind < 0.6:
            self.lines.append(f"{left}{eq}-")
        else:
            type_ = r.choice([3, 3, 1, 2, 7, 0, 4, 11, 0x100])
            if type_ in (1, 2, 7):
                data = self.string_bytes(regedit4, type_)
                self.tags.add("string-hex")
            else:
                data = bytes(r.getrandbits(8) for _ in range(r.randint(0, 40)))
            form = "hex:" if type_ == 3 else f"hex({type_:x}):"
            lines = self.hex_value(form, data)
            lines[0] = f"{left}{eq}{lines[0]}"
            self.lines.extend(lines)

    def document(self, regedit4):
        r = self.rng
        self.lines.append("REGEDIT4" if regedit4 else HEADER5)
        self.lines.append("")
        if r.random() < 0.3:
            self.lines.append("; " + self.name())
        writing = False
        for _ in range(r.randint(1, 6)):
            writing = self.key_line() or writing
            for _ in range(r.randint(0, 6)):
                if r.random() < 0.1:
                    self.lines.append(r.choice(["", "; note", "  ; note"]))
                self.value_line(regedit4)
        if r.random() < 0.12:
            self.tags.add("refused-line")
            self.lines.insert(r.randint(2, len(self.lines)), r.choice(BAD_LINES))


def generate(seed, count):
    """[(name, bytes, tags)] for count files."""
    rng = random.Random(seed)
    files = []
    for number in range(count):
        writer = Writer(rng)
        regedit4 = rng.random() < 0.2
        writer.document(regedit4)
        newline = rng.choice(["\r\n", "\r\n", "\r\n", "\n", "\r"])
        text = newline.join(writer.lines) + newline
        if regedit4 or rng.random() < 0.2:
            data = text.encode("latin-1")  # ANSI; the generated names are ASCII
            if not regedit4 and "string-hex" in writer.tags:
                writer.tags.add("ansi-5")
        else:
            data = b"\xff\xfe" + text.encode("utf-16-le")
        files.append((f"gen{number:04d}", data, writer.tags))
    return files
