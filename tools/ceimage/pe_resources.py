"""The resource section, from a compiled resource file (.res, as `windres -O res`
writes it: a format that does not depend on the machine).

A .res file is a run of entries, each a header (data size, header size,
type, name, data version, memory flags, language, version, characteristics;
type and name are 0xFFFF + a 16-bit number or a zero-terminated UTF-16 text,
each aligned to 4 bytes) followed by the data, aligned to 4 bytes. The first
entry is an empty one that marks the format.

The section is the usual three-level tree (type, name, language), named
entries before numbered ones, each sorted, then the data entries and texts,
then the data, each item aligned to 4 bytes."""

import struct

from pe_sections import LayoutError


def _id_or_name(blob, pos):
    if blob[pos:pos + 2] == b"\xff\xff":
        return struct.unpack_from("<H", blob, pos + 2)[0], pos + 4
    end = pos
    while blob[end:end + 2] != b"\0\0":
        end += 2
        if end >= len(blob):
            raise LayoutError("resource file: a name runs past the end")
    return blob[pos:end].decode("utf-16-le"), end + 2


def read_res(path):
    """[(type, name, language, data)]; type and name are int or str."""
    with open(path, "rb") as f:
        blob = f.read()
    entries = []
    pos = 0
    while pos + 8 <= len(blob):
        data_size, header_size = struct.unpack_from("<II", blob, pos)
        typ, p = _id_or_name(blob, pos + 8)
        name, p = _id_or_name(blob, p)
        p = (p + 3) & ~3
        _data_version, _flags, language = struct.unpack_from("<IHH", blob, p)
        start = pos + header_size
        if start + data_size > len(blob):
            raise LayoutError("resource file: an entry runs past the end")
        if not (typ == 0 and name == 0 and data_size == 0):
            entries.append((typ, name, language, blob[start:start + data_size]))
        pos = (start + data_size + 3) & ~3
    return entries


def _sort_key(key):
    return (0, key.upper()) if isinstance(key, str) else (1, key)


def _tree(entries):
    tree = {}
    for typ, name, language, data in entries:
        leaf = tree.setdefault(typ, {}).setdefault(name, {})
        if language in leaf:
            raise LayoutError(f"resource {typ}/{name} language {language} is given twice")
        leaf[language] = data
    return tree


def resource_section_data(entries, rva):
    """The section's bytes, placed at `rva`."""
    tree = _tree(entries)
    tables = []            # (node, keys), breadth first: type table, name tables, language tables
    order = [tree]
    while order:
        node = order.pop(0)
        keys = sorted(node, key=_sort_key)
        tables.append((node, keys))
        for k in keys:
            if isinstance(node[k], dict):
                order.append(node[k])
    offsets, pos = {}, 0
    for node, keys in tables:
        offsets[id(node)] = pos
        pos += 16 + 8 * len(keys)
    leaves = [(node, k) for node, keys in tables for k in keys if not isinstance(node[k], dict)]
    leaf_offsets = {}
    for node, k in leaves:
        leaf_offsets[(id(node), k)] = pos
        pos += 16
    text_offsets = {}
    for node, keys in tables:
        for k in keys:
            if isinstance(k, str) and k not in text_offsets:
                text_offsets[k] = pos
                pos += 2 + 2 * len(k)
    pos = (pos + 3) & ~3
    data_offsets = {}
    for node, k in leaves:
        data_offsets[(id(node), k)] = pos
        pos = (pos + len(node[k]) + 3) & ~3
    out = bytearray(pos)
    for node, keys in tables:
        at = offsets[id(node)]
        named = sum(isinstance(k, str) for k in keys)
        struct.pack_into("<IIHHHH", out, at, 0, 0, 0, 0, named, len(keys) - named)
        for i, k in enumerate(keys):
            key = (0x80000000 | text_offsets[k]) if isinstance(k, str) else k
            child = node[k]
            target = (0x80000000 | offsets[id(child)]) if isinstance(child, dict) \
                else leaf_offsets[(id(node), k)]
            struct.pack_into("<II", out, at + 16 + 8 * i, key, target)
    for node, k in leaves:
        data = node[k]
        struct.pack_into("<IIII", out, leaf_offsets[(id(node), k)],
                         rva + data_offsets[(id(node), k)], len(data), 0, 0)
        out[data_offsets[(id(node), k)]:data_offsets[(id(node), k)] + len(data)] = data
    for text, at in text_offsets.items():
        struct.pack_into("<H", out, at, len(text))
        out[at + 2:at + 2 + 2 * len(text)] = text.encode("utf-16-le")
    return out
