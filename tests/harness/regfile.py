"""Registry files in the text format that registry editors export.

    Windows Registry Editor Version 5.00

    [HKEY_CURRENT_USER\\Software\\Qor]
    "Orvalink"=dword:000000e6
    @="default value"

Strings ("text" with \\\\ and \\" escapes) and dwords are read and written; every
other value form (hex:..., hex(N):..., continued with a trailing backslash) is
kept exactly as written. Comment lines (;) are kept. [-KEY] and "name"=- lines
delete while reading. Key and value names compare without letter case; HKLM,
HKCU, HKCR and HKU stand for the long root names. Files are UTF-8 (with or
without a byte-order mark) or UTF-16LE with a byte-order mark, as regedit
writes them; a rewrite keeps the encoding and the line ends.
"""

ROOTS = {
    "HKLM": "HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE": "HKEY_LOCAL_MACHINE",
    "HKCU": "HKEY_CURRENT_USER", "HKEY_CURRENT_USER": "HKEY_CURRENT_USER",
    "HKCR": "HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT": "HKEY_CLASSES_ROOT",
    "HKU": "HKEY_USERS", "HKEY_USERS": "HKEY_USERS",
}
HEADER = "Windows Registry Editor Version 5.00"
SHORT = {"HKEY_LOCAL_MACHINE": "HKLM", "HKEY_CURRENT_USER": "HKCU",
         "HKEY_CLASSES_ROOT": "HKCR", "HKEY_USERS": "HKU"}


class RegSyntaxError(ValueError):
    def __init__(self, line, what):
        super().__init__(f"line {line}: {what}")
        self.line = line
        self.what = what


def long_path(path):
    """'HKLM\\A\\B' -> 'HKEY_LOCAL_MACHINE\\A\\B'; ValueError for an unknown root."""
    root, _, rest = path.strip().strip("\\").partition("\\")
    if root.upper() not in ROOTS:
        raise ValueError(f"unknown registry root in {path!r}")
    long_root = ROOTS[root.upper()]
    return long_root + ("\\" + rest if rest else "")


def short_path(path):
    root, _, rest = long_path(path).partition("\\")
    return SHORT[root] + ("\\" + rest if rest else "")


def normal_raw(text):
    """A hex value form without its line breaks and spaces, in lower case, so
    two spellings of the same bytes compare equal."""
    return "".join(text.replace("\\\n", "").split()).lower()


def fold(text):
    return text.casefold()


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def unquote(text, line_no):
    """Reads a "..." text at the start of text; returns (value, rest)."""
    if not text.startswith('"'):
        raise RegSyntaxError(line_no, "expected a quoted name or text")
    out, i = [], 1
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            out.append(text[i + 1])
            i += 2
        elif c == '"':
            return "".join(out), text[i + 1:]
        else:
            out.append(c)
            i += 1
    raise RegSyntaxError(line_no, "unclosed quote")


class RegValue:
    """kind: 'sz' (data is text), 'dword' (data is int), 'raw' (data is the
    text after '=' as written), 'comment' (data is the whole line)."""

    def __init__(self, name, kind, data):
        self.name, self.kind, self.data = name, kind, data

    def line(self):
        if self.kind == "comment":
            return self.data
        left = "@" if self.name is None else quote(self.name)
        if self.kind == "sz":
            return f"{left}={quote(self.data)}"
        if self.kind == "dword":
            return f"{left}=dword:{self.data:08x}"
        return f"{left}={self.data}"


class RegKey:
    def __init__(self, path):
        self.path = long_path(path)
        self.values = []

    def find(self, name):
        for value in self.values:
            if value.kind != "comment" and _same_name(value.name, name):
                return value
        return None


def _same_name(a, b):
    if a is None or b is None:
        return a is None and b is None
    return fold(a) == fold(b)


def _under(path, key_path):
    """True when path is key_path or lies below it (letter case ignored)."""
    p, k = fold(path), fold(key_path)
    return p == k or p.startswith(k + "\\")


class RegDocument:
    def __init__(self):
        self.header = HEADER
        self.encoding = "utf-8"
        self.newline = "\r\n"
        self.preamble = []
        self.keys = []

    # ---- lookups --------------------------------------------------------
    def key(self, path):
        path = long_path(path)
        for key in self.keys:
            if fold(key.path) == fold(path):
                return key
        return None

    def key_exists(self, path):
        path = long_path(path)
        return any(_under(key.path, path) for key in self.keys)

    def get(self, path, name):
        """The value (RegValue) or None; name None is the default value."""
        key = self.key(path)
        return key.find(name) if key else None

    # ---- changes --------------------------------------------------------
    def ensure_key(self, path):
        key = self.key(path)
        if key is None:
            key = RegKey(path)
            self.keys.append(key)
        return key

    def set(self, path, name, kind, data):
        key = self.ensure_key(path)
        value = key.find(name)
        if value is None:
            key.values.append(RegValue(name, kind, data))
        else:
            value.kind, value.data = kind, data

    def delete_key(self, path):
        path = long_path(path)
        self.keys = [key for key in self.keys if not _under(key.path, path)]

    def delete_value(self, path, name):
        key = self.key(path)
        if key:
            key.values = [v for v in key.values if v.kind == "comment" or not _same_name(v.name, name)]

    # ---- text -----------------------------------------------------------
    def text(self):
        lines = [self.header, ""] + [comment.line() for comment in self.preamble]
        for key in self.keys:
            lines.append(f"[{key.path}]")
            lines.extend(value.line().replace("\n", self.newline) for value in key.values)
            lines.append("")
        return self.newline.join(lines) + self.newline

    def to_bytes(self, encoding=None):
        encoding = encoding or self.encoding
        if encoding == "utf-16-le":
            return b"\xff\xfe" + self.text().encode("utf-16-le")
        if encoding == "utf-8-sig":
            return b"\xef\xbb\xbf" + self.text().encode("utf-8")
        return self.text().encode("utf-8")


def decode(data):
    """Bytes of a .reg file -> (text, encoding name)."""
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le", errors="replace"), "utf-16-le"
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8", errors="replace"), "utf-8-sig"
    try:
        return data.decode("utf-8"), "utf-8"
    except UnicodeDecodeError:
        return data.decode("cp1252", errors="replace"), "utf-8"


def _logical_lines(text):
    """Physical lines joined where a value continues with a trailing '\\'.
    Yields (first line number, text)."""
    pending, start = None, 0
    for number, line in enumerate(text.split("\n"), 1):
        line = line.rstrip("\r")
        if pending is not None:
            pending += "\n" + line
        else:
            pending, start = line, number
        if pending.rstrip().endswith("\\") and "=" in pending and not pending.lstrip().startswith(("[", ";")):
            continue
        yield start, pending
        pending = None
    if pending is not None:
        yield start, pending


def _parse_value(line, number):
    stripped = line.strip()
    if stripped.startswith("@"):
        name, rest = None, stripped[1:]
    else:
        name, rest = unquote(stripped, number)
    rest = rest.lstrip()
    if not rest.startswith("="):
        raise RegSyntaxError(number, "expected '=' after the value name")
    data = rest[1:].strip()
    if data == "-":
        return RegValue(name, "delete", None)
    if data.startswith('"'):
        text, after = unquote(data, number)
        if after.strip():
            raise RegSyntaxError(number, "text after the closing quote")
        return RegValue(name, "sz", text)
    if data.lower().startswith("dword:"):
        digits = data[6:]
        if not digits or len(digits) > 8 or any(c not in "0123456789abcdefABCDEF" for c in digits):
            raise RegSyntaxError(number, f"bad dword {digits!r}")
        return RegValue(name, "dword", int(digits, 16))
    if data.lower().startswith("hex"):
        return RegValue(name, "raw", data)
    raise RegSyntaxError(number, f"unknown value form {data[:20]!r}")


def parse(data):
    """Bytes -> RegDocument; RegSyntaxError names the first bad line."""
    text, encoding = decode(data)
    doc = RegDocument()
    doc.encoding = encoding
    doc.newline = "\r\n" if "\r\n" in text or "\n" not in text else "\n"
    current = None
    seen_header = False
    for number, line in _logical_lines(text):
        stripped = line.strip()
        if not seen_header:
            if not stripped:
                continue
            if stripped not in (HEADER, "REGEDIT4"):
                raise RegSyntaxError(number, "missing 'Windows Registry Editor Version 5.00' header")
            doc.header, seen_header = stripped, True
            continue
        if not stripped:
            continue
        if stripped.startswith(";"):
            (current.values if current else doc.preamble).append(RegValue(None, "comment", stripped))
        elif stripped.startswith("[-") and stripped.endswith("]"):
            doc.delete_key(_key_path(stripped[2:-1], number))
            current = None
        elif stripped.startswith("[") and stripped.endswith("]"):
            current = doc.ensure_key(_key_path(stripped[1:-1], number))
        elif current is None:
            raise RegSyntaxError(number, "value outside of a [key] section")
        else:
            value = _parse_value(stripped, number)
            if value.kind == "delete":
                doc.delete_value(current.path, value.name)
            else:
                existing = current.find(value.name)
                if existing:
                    existing.kind, existing.data = value.kind, value.data
                else:
                    current.values.append(value)
    if not seen_header:
        raise RegSyntaxError(0, "empty file: no header")
    return doc


def _key_path(text, number):
    try:
        return long_path(text)
    except ValueError as error:
        raise RegSyntaxError(number, str(error)) from None


def load(path):
    with open(path, "rb") as handle:
        data = handle.read()
    try:
        return parse(data)
    except RegSyntaxError as error:
        raise RegSyntaxError(error.line, f"{path}: {error.what}") from None


def save(doc, path):
    """Writes through a temporary file and a rename."""
    import os
    temp = f"{path}.tmp.{os.getpid()}"
    with open(temp, "wb") as handle:
        handle.write(doc.to_bytes())
    os.replace(temp, path)
