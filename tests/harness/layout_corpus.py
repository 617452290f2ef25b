"""A seeded generator of layout files for the layout differential: what XML
allows and what authors of home-screen layouts write. Each file is a small
layout (list view, focus layer, the Notes panel's expanded and page layers,
a dozen images at most) drawn with these in varied mixes: numbers in every
form the builder reads, IDs with non-ASCII text, references, white space,
case variants and characters the cache cannot carry; comments, processing
instructions, CDATA and text between elements; quoting, spacing and the
three line ends; the XML declaration with the encodings the layer reads (the
text encoded in them) and some it does not; byte-order marks; document type
declarations that declare nothing or something; namespaces declared, used,
undeclared and misused; nesting near the depth bound; and now and then one
fault that makes the file not well-formed. Files stay small (a few KiB)."""

import random

ENCODINGS = [  # (name in the declaration, Python codec)
    ("UTF-8", "utf-8"), ("utf-8", "utf-8"), ("US-ASCII", "ascii"), ("ISO-8859-1", "latin-1"),
    ("iso-8859-2", "iso8859-2"), ("ISO-8859-5", "iso8859-5"), ("ISO-8859-9", "iso8859-9"),
    ("windows-1250", "cp1250"), ("windows-1251", "cp1251"), ("windows-1252", "cp1252"),
    ("Windows-1253", "cp1253"), ("windows-1254", "cp1254"), ("windows-1257", "cp1257"),
]
FOREIGN_ENCODINGS = ["latin1", "cp1252", "ibm437", "UTF-32", "Shift_JIS", "UTF-16"]
ID_WORDS = ["Mail", "Phone", "MAIL", "mail", "Calendar", "Caf\u00e9", "\u0391\u03b8\u03ae\u03bd\u03b1",
            "\u041f\u043e\u0447\u0442\u0430", "\u65e5\u672c", "Smile\U0001F600", "a&amp;b", "&lt;x&gt;",
            "&#x41;&#233;", "tab\there", "two\nlines", " padded ", "[Section]", ";comment", "k=v",
            "", "Id_1", "id.2", "x" * 300, "Weather", "WEATHER"]
NUMBERS = ["10", "0", "-8", "0x1F", "0X10", "017", "08", "12px", " 7", "+3", "", "px", "99999999999",
           "-0x10", "3.9", "\t5", "0x", "2147483648", "&#x33;&#50;"]
FAULTS = ["truncate", "drop_gt", "duplicate_attribute", "lt_in_value", "bare_ampersand", "control",
          "cdata_end", "mismatch", "second_root", "text_after", "bad_utf8", "undefined_entity", "nul_after"]


class LayoutWriter:
    def __init__(self, rng):
        self.r = rng
        self.eol = rng.choice(["\n"] * 6 + ["\r\n"] * 3 + ["\r"])
        self.quote = rng.choice(['"'] * 3 + ["'"])
        self.prefix = None          # a declared prefix the layout may use
        self.features = []

    def attr(self, name, value):
        r = self.r
        q = self.quote if r.random() < 0.9 else ("'" if self.quote == '"' else '"')
        value = value.replace(q, "&quot;" if q == '"' else "&apos;")
        if "&" in value and not any(e in value for e in ("&amp;", "&lt;", "&gt;", "&#", "&quot;", "&apos;")):
            value = value.replace("&", "&amp;")
        eq = r.choice(["="] * 8 + [" = ", "=\t"])
        return f"{name}{eq}{q}{value}{q}"

    def filler(self, indent, outside=False):
        """Markup or text between elements; outside the root only what XML allows there."""
        r = self.r
        roll = r.random()
        if roll < 0.6 or (outside and roll >= 0.85):
            return ""
        if roll < 0.75:
            return f"{indent}<!-- {r.choice(['note', 'a - b', 'x<y>&', ''])} -->{self.eol}"
        if roll < 0.85:
            return f"{indent}<?editor {r.choice(['saved', 'v=2', ''])}?>{self.eol}"
        if roll < 0.93:
            return f"{indent}{r.choice(['text', '&amp;', 'a &lt; b', '&#9;'])}{self.eol}"
        return f"{indent}<![CDATA[<Image ID=\"Ghost\"/>]]>{self.eol}"

    def element(self, tag, attrs, children, indent):
        r = self.r
        head = "<" + tag + "".join(r.choice([" ", " ", "\t", self.eol + indent + "  "]) + a for a in attrs)
        if not children and r.random() < 0.8:
            return f"{indent}{head}{r.choice(['/>', ' />'])}{self.eol}"
        inner = "".join(children)
        close = f"</{tag}{r.choice(['', '', ' '])}>"
        return f"{indent}{head}>{self.eol}{inner}{indent}{close}{self.eol}"

    def image(self, indent):
        r = self.r
        tag = "Image"
        roll = r.random()
        if roll < 0.05:
            tag = "image"
        elif roll < 0.1 and self.prefix:
            tag = self.prefix + ":Image"
            self.features.append("prefixed-image")
        attrs = []
        names = ["Left", "Top", "Width", "Height"]
        r.shuffle(names)
        for name in names:
            if r.random() < 0.9:
                attrs.append(self.attr(name, r.choice(NUMBERS) if r.random() < 0.3 else str(r.randint(-50, 800))))
        if r.random() < 0.92:
            attrs.insert(r.randint(0, len(attrs)), self.attr("ID", r.choice(ID_WORDS)))
        if self.prefix and r.random() < 0.1:
            attrs.append(self.attr(self.prefix + ":ID", "Other"))
        if r.random() < 0.1:
            attrs.append(self.attr("Source", "\\Windows\\" + r.choice(["a.png", "null.png", "b c.jpg"])))
        node = self.element(tag, attrs, [], indent)
        if r.random() < 0.05:  # an image inside a group gives no hotspot
            node = self.element("Group", [], [node.replace(indent, indent + "  ", 1)], indent)
        return node

    def deep(self, indent):
        depth = self.r.choice([250, 252, 253, 254, 255, 256])
        self.features.append(f"depth-{depth + 3}")
        inner = "<Image ID=\"Deep\" Left=\"1\" Top=\"1\" Width=\"1\" Height=\"1\"/>"
        return indent + "<G>" * depth + inner + "</G>" * depth + self.eol

    def page_layer(self, indent):
        r = self.r
        children = []
        for _ in range(r.randint(0, 12)):
            children.append(self.filler(indent + "  "))
            children.append(self.image(indent + "  "))
        if r.random() < 0.05:
            children.append(self.deep(indent + "  "))
        children.append(self.filler(indent + "  "))
        return self.element("Layer", [self.attr("ID", "Page")], children, indent)

    def expanded_layer(self, indent):
        r = self.r
        layer_id = r.choice(["NotesExpanded"] * 10 + ["notesexpanded", "Notes", "WeatherExpanded"])
        children = []
        if r.random() < 0.1:
            children.append(self.element("Layer", [self.attr("ID", "Other")], [], indent + "  "))
        if r.random() < 0.93:
            children.append(self.page_layer(indent + "  "))
        if r.random() < 0.05:
            children.append(self.page_layer(indent + "  "))
        return self.element("Layer", [self.attr("ID", layer_id)], children, indent)

    def list_view(self, indent, tag):
        r = self.r
        focus = []
        if r.random() < 0.9:
            attrs = [self.attr("ID", r.choice(["Focus"] * 8 + ["focus"]))]
            if r.random() < 0.9:
                attrs.append(self.attr("Height", r.choice(NUMBERS) if r.random() < 0.3 else str(r.randint(0, 300))))
            focus.append(self.element("Layer", attrs, [], indent + "  "))
        list_id = r.choice(["HomeNav"] * 12 + ["homenav", "Other"])
        return self.element(tag, [self.attr("ID", list_id)], focus, indent)

    def root_attributes(self):
        r = self.r
        attrs = []
        roll = r.random()
        if roll < 0.12:
            self.prefix = r.choice(["x", "o", "ns1"])
            attrs.append(self.attr("xmlns:" + self.prefix, "urn:orva:" + self.prefix))
            self.features.append("namespace")
        elif roll < 0.18:
            attrs.append(self.attr("xmlns", "urn:orva:layout"))
            self.features.append("default-namespace")
        elif roll < 0.21:
            self.prefix = "x"  # used but never declared
            self.features.append("undeclared-prefix")
        elif roll < 0.24:
            attrs.append(r.choice([self.attr("xmlns:xmlns", "urn:a"), self.attr("xmlns:xml", "urn:b"),
                                   self.attr("xmlns:p", ""), self.attr("xmlns:a", "urn:a") + " " +
                                   self.attr("xmlns:b", "urn:a") + " a:k='1' b:k='2'"]))
            self.features.append("namespace-misuse")
        if r.random() < 0.05:
            attrs.append(self.attr("xml:lang", "en"))
        return attrs

    def body(self):
        r = self.r
        children = [self.filler("  ")]
        roll = r.random()
        tags = ["TitaniumListView"] if roll < 0.6 else ["BronzeListView"] if roll < 0.85 else \
            ["BronzeListView", "TitaniumListView"] if roll < 0.95 else []
        for tag in tags:
            children.append(self.list_view("  ", tag))
            children.append(self.filler("  "))
        for _ in range(1 if r.random() < 0.9 else r.choice([0, 2])):
            children.append(self.expanded_layer("  "))
        if self.prefix and r.random() < 0.5:
            children.append(self.element(self.prefix + ":Layer", [self.attr("ID", "NotesExpanded")], [], "  "))
        root_attrs = self.root_attributes()
        return self.element(r.choice(["Layout"] * 15 + ["layout"]), root_attrs, children, "")

    def prolog(self, encoding):
        r = self.r
        text = ""
        if encoding is not None or r.random() < 0.7:
            parts = ['version="1.0"']
            if encoding:
                parts.append(f'encoding="{encoding}"')
            if r.random() < 0.1:
                parts.append('standalone="yes"')
            text += "<?xml " + " ".join(parts) + "?>" + self.eol
        text += self.filler("", outside=True)
        roll = r.random()
        if roll < 0.06:
            text += "<!DOCTYPE Layout>" + self.eol
            self.features.append("doctype-bare")
        elif roll < 0.09:
            text += "<!DOCTYPE Layout [" + self.eol + "  <!-- empty -->" + self.eol + "]>" + self.eol
            self.features.append("doctype-empty")
        elif roll < 0.11:
            text += '<!DOCTYPE Layout [<!ENTITY e "Leak">]>' + self.eol
            self.features.append("doctype-entity")
        elif roll < 0.12:
            text += '<!DOCTYPE Layout SYSTEM "layout.dtd">' + self.eol
            self.features.append("doctype-system")
        return text

    def fault(self, text):
        r = self.r
        kind = r.choice(FAULTS)
        self.features.append("fault-" + kind)
        cut = r.randint(len(text) // 4, max(len(text) // 4, len(text) - 2))
        if kind == "truncate":
            return text[:cut]
        if kind == "drop_gt":
            at = text.find(">", cut)
            return text if at < 0 else text[:at] + text[at + 1:]
        if kind == "duplicate_attribute":
            return text.replace(' ID=', ' Width="1" Width=', 1) if ' ID=' in text else text + "<x/>"
        if kind == "lt_in_value":
            return text.replace('ID="', 'ID="<', 1).replace("ID='", "ID='<", 1)
        if kind == "bare_ampersand":
            return text.replace("Page", "Pa & ge", 1)
        if kind == "control":
            return text[:cut] + "\x01" + text[cut:]
        if kind == "cdata_end":
            return text.replace("</Layout", "]]></Layout", 1).replace("</layout", "]]></layout", 1)
        if kind == "mismatch":
            return text.replace("</Layer>", "</Layers>", 1)
        if kind == "second_root":
            return text + "<Layout/>"
        if kind == "text_after":
            return text + "trailing text"
        if kind == "undefined_entity":
            return text.replace("Page", "&nbsp;Page", 1)
        if kind == "nul_after":
            return text + "\x00" + self.eol
        return text  # bad_utf8 is applied to the bytes

    def build(self):
        r = self.r
        roll = r.random()
        bom, encoding, codec = "", None, "utf-8"
        if roll < 0.08:
            bom, codec = "utf-8-sig", "utf-8-sig"
        elif roll < 0.13:
            bom = codec = r.choice(["utf-16-le", "utf-16-be"])
            encoding = r.choice([None, "UTF-16"])
        elif roll < 0.45:
            encoding, codec = r.choice(ENCODINGS)
        elif roll < 0.49:
            encoding = r.choice(FOREIGN_ENCODINGS)
            self.features.append("foreign-encoding")
        if bom:
            self.features.append("bom-" + bom)
        if encoding:
            self.features.append("encoding-" + encoding)
        text = self.prolog(encoding) + self.body() + self.filler("", outside=True)
        if r.random() < 0.15:
            text = self.fault(text)
        if codec.startswith("utf-16"):
            data = (b"\xff\xfe" if codec.endswith("le") else b"\xfe\xff") + text.encode(codec, "surrogatepass")
        else:
            data = text.encode(codec, errors="xmlcharrefreplace")
        if "fault-bad_utf8" in self.features and codec.startswith("utf-8"):
            at = r.randint(len(data) // 2, len(data) - 1)
            data = data[:at] + b"\xc3(" + data[at:]
        return data


def generate(seed, count):
    """[(name, bytes, features)]: count layouts from the seed, the same on every run."""
    rng = random.Random(seed)
    files = []
    for number in range(1, count + 1):
        writer = LayoutWriter(random.Random(rng.getrandbits(64)))
        data = writer.build()
        files.append((f"generated-{number:04d}", data, writer.features))
    return files
