"""Registry dumps, as both devices give them: tools/orva_device.cpp prints the
simulated device's registry and tests/wine/reg_dump.exe the real one under
Wine, in one format (platform/sim/reg_dump.h):

    key "HKCU\\\\Software\\\\Qor"
    value "Orvalink" 4 e6000000

and registry values as scenarios state them ("text", dword:N, hex(N):bytes),
turned into the type and the bytes a program reads."""

import tracefmt

ROOTS = {"HKLM": "HKLM", "HKEY_LOCAL_MACHINE": "HKLM", "HKCU": "HKCU", "HKEY_CURRENT_USER": "HKCU",
         "HKCR": "HKCR", "HKEY_CLASSES_ROOT": "HKCR", "HKU": "HKU", "HKEY_USERS": "HKU",
         "HKCC": "HKCC", "HKEY_CURRENT_CONFIG": "HKCC"}
REG_SZ, REG_DWORD = 1, 4


def short_key(path):
    """'HKEY_LOCAL_MACHINE\\A\\' or 'hklm\\A' -> 'HKLM\\A'; ValueError for an unknown root."""
    root, _, rest = path.strip().rstrip("\\").partition("\\")
    if root.upper() not in ROOTS:
        raise ValueError(f"unknown registry root in {path!r}")
    return ROOTS[root.upper()] + ("\\" + rest if rest else "")


class Value:
    def __init__(self, name, type_, data):
        self.name, self.type, self.data = name, type_, data

    def __eq__(self, other):
        return (self.name.casefold(), self.type, self.data) == (other.name.casefold(), other.type, other.data)

    def __repr__(self):
        return f"{tracefmt.quote(self.name)} {describe(self.type, self.data)}"


class Registry:
    """Keys by folded path: (spelling, [Value] in the dump's order)."""

    def __init__(self):
        self.keys = {}

    @classmethod
    def parse(cls, text):
        registry, current = cls(), None
        for line in text.splitlines():
            if not line.strip():
                continue
            fields = tracefmt.split_fields(line)
            if fields[0] == "key" and len(fields) == 2:
                path = tracefmt.unquote(fields[1])
                current = registry.keys.setdefault(path.casefold(), (path, []))
            elif fields[0] == "value" and len(fields) == 4 and current is not None:
                data = b"" if fields[3] == "-" else bytes.fromhex(fields[3])
                current[1].append(Value(tracefmt.unquote(fields[1]), int(fields[2]), data))
            else:
                raise ValueError(f"not a line of a registry dump: {line!r}")
        return registry

    def merge(self, other):
        self.keys.update(other.keys)

    def key_exists(self, key):
        return short_key(key).casefold() in self.keys

    def get(self, key, name):
        """The Value of that name (None or "" for the default value), or None."""
        found = self.keys.get(short_key(key).casefold())
        wanted = (name or "").casefold()
        return next((v for v in found[1] if v.name.casefold() == wanted), None) if found else None


def from_scenario(kind, data):
    """A scenario's value ('sz' text, 'dword' number, 'hex' form) -> (type, bytes)."""
    if kind == "sz":
        return REG_SZ, (data + "\0").encode("utf-16-le", errors="surrogatepass")
    if kind == "dword":
        return REG_DWORD, int(data).to_bytes(4, "little")
    # Read by the simulated device's own .reg reader, so that the form means
    # what it means in a registry file.
    import devicestate  # which imports this module
    try:
        type_, digits = devicestate.tool("hex-value", data).decode("ascii").split()
    except devicestate.ToolError as error:
        raise ValueError(f"not a hex form: {data!r}") from error
    return int(type_), b"" if digits == "-" else bytes.fromhex(digits)


def describe(type_, data):
    """How a scenario would state the value."""
    if type_ == REG_SZ and len(data) % 2 == 0 and data.endswith(b"\0\0"):
        text = data[:-2].decode("utf-16-le", errors="surrogatepass")
        if "\0" not in text:
            return tracefmt.quote(text)
    if type_ == REG_DWORD and len(data) == 4:
        return f"dword:{int.from_bytes(data, 'little')}"
    form = "hex" if type_ == 3 else f"hex({type_:x})"
    return form + ":" + ",".join(f"{b:02x}" for b in data)
