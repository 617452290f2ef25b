"""The registry differential: each .reg file of a corpus (the checked-in
tests/fixtures/regfiles and files from the seeded generator reg_corpus) is
read by the simulated device's reader (orva-device dump-file) and imported
by the registry editor under Wine (regedit /S, in one reg_dump.exe process
that dumps HKCU\\Software\\OrvaDiff through the registry API after each
import). The two dumps must be the same, up to the order of keys and values
(which the registry API does not fix) and the named exceptions below.

Each file the reader accepts is also rewritten as the Wine scenario runner
imports a profile (orva-device export-file) and that rewrite imported too:
it must mean to the registry editor exactly what the reader read, with no
exception but Wine's terminators."""

import argparse
import os
import shutil
import subprocess
import sys

import devicestate
import once_more
import reg_corpus
import regdump

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
CORPUS = os.path.join(REPO, "tests", "fixtures", "regfiles")
KEY = "HKCU\\Software\\OrvaDiff"

# Differences accepted on purpose, each with its reason. A file takes part
# in an exception when the generator marked it with the exception's name, or
# (checked-in files) when its name is listed.
EXCEPTIONS = {
    "refused-line": (
        "The file holds a line that the registry editor skips or imports with a warning (an unknown "
        "escape, a keyword in capitals, a value line that does not parse, an abbreviated root, an "
        "empty key name part ...). The reader refuses such a file as a whole, naming the line "
        "(tests/README.md, \"Registry files\"); what the editor made of the rest is not compared.",
        ()),
    "unterminated": (
        "Wine's regedit appends a terminator to hex(1), hex(2) and hex(7) data that lacks one (and "
        "rewrites an odd byte count); Windows stores hex data as written, as the reader does. Such "
        "a value compares equal when Wine's bytes are the reader's followed by NUL bytes.",
        ("strings_without_terminator", "hex_spacing")),
    "ansi-5": (
        "In a file without a byte-order mark Wine's regedit widens hex(1), hex(2) and hex(7) data byte "
        "by byte as ANSI text also under the 5.00 header; the 5.00 form's string data is UTF-16 as "
        "written, and only a REGEDIT4 file's is ANSI, which the reader follows. Such a value compares "
        "equal when Wine's bytes are the reader's widened.",
        ()),
    "utf8-text": (
        "A file without a byte-order mark is read as UTF-8 when it is valid UTF-8, the device's rule "
        "for every text file; the registry editor reads it in the ANSI code page. The Wine scenario "
        "runner imports the reader's UTF-16 rewrite, so both devices see the same text.",
        ("utf8_text",)),
}


def exceptions_of(name, tags):
    return set(tags) | {e for e, (_, files) in EXCEPTIONS.items() if name in files}


def corpus_files(seed, count, folder):
    """Writes the corpus into folder; [(name, path, tags)]."""
    files = []
    for name in sorted(f[:-4] for f in os.listdir(CORPUS) if f.endswith(".reg")):
        tags = {"refused-line"} if name.endswith("_refused") else set()
        files.append((name, os.path.join(CORPUS, name + ".reg"), tags))
    for name, data, tags in reg_corpus.generate(seed, count):
        path = os.path.join(folder, name + ".reg")
        with open(path, "wb") as handle:
            handle.write(data)
        files.append((name, path, tags))
    return files


def read_with_reader(path):
    """The reader's dump as a Registry, or None when it refuses the file."""
    try:
        return regdump.Registry.parse(devicestate.tool("dump-file", path, KEY).decode("utf-8"))
    except devicestate.ToolError:
        return None


def rewrite_for_import(path, folder, name):
    """The file as the Wine runner would import it, or None when refused."""
    out = os.path.join(folder, name + ".import.reg")
    try:
        devicestate.tool("export-file", path, out)
    except devicestate.ToolError:
        return None
    return out


NOT_RUN = "regedit did not"


def import_with_regedit(build, files, folder):
    """Wine's dumps, one per file, from one reg_dump.exe process: a Registry,
    or the text saying why regedit could not be run on the file."""
    listing = os.path.join(folder, "list.txt")
    with open(listing, "w", encoding="utf-8") as handle:
        for _, path, *_ in files:
            handle.write("Z:" + os.path.abspath(path).replace("/", "\\") + "\n")
    out = os.path.join(folder, "wine")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    helper = os.path.join(build, "wine-helpers", "reg_dump.exe")
    wine_exec = [os.path.join(HERE, "wine-exec"), "--prefix", os.path.join(os.path.abspath(build), "wineprefix")]
    try:
        done = subprocess.run(wine_exec + [helper, "import-each", "Z:" + listing.replace("/", "\\"),
                                           "Z:" + out.replace("/", "\\"), KEY],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    finally:
        subprocess.run(wine_exec + ["--shutdown"], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    dumps = []
    for number in range(1, len(files) + 1):
        try:
            with open(os.path.join(out, f"{number}.dump"), encoding="utf-8") as handle:
                text = handle.read()
        except FileNotFoundError:
            text = f"{NOT_RUN} run: reg_dump.exe ended with {done.returncode} before this file"
        dumps.append(text.strip() if text.startswith(NOT_RUN) else regdump.Registry.parse(text))
    return dumps


def import_with_retry(build, files, folder):
    """As import_with_regedit; the files that regedit could not be run on
    are imported once more in a process of their own (under load Wine now
    and then fails to start processes for a while). Prints "flaky: <label>"
    for each that then ran."""
    folders = [folder, os.path.join(folder, "retry")]

    def run(batch):
        os.makedirs(folders[0], exist_ok=True)
        return import_with_regedit(build, batch, folders.pop(0))

    return once_more.run_once_more(files, run, failed=lambda dump: isinstance(dump, str),
                                   name=lambda file: file[0])


def normal(registry):
    """{folded key: sorted [(folded name, spelling, type, bytes)]} (spellings of keys compared
    apart)."""
    return {k: sorted((v.name.casefold(), v.name, v.type, v.data) for v in values)
            for k, (_, values) in registry.keys.items()}


def same_value(ours, wine, allowed):
    if ours == wine:
        return True
    if ours[:3] != wine[:3] or ours[2] not in (1, 2, 7):
        return False
    data = ours[3]
    if "ansi-5" in allowed:
        data = bytes(x for b in data for x in (b, 0))
        if data == wine[3]:
            return True
    if "unterminated" in allowed:
        if len(data) % 2:
            return True
        return wine[3].startswith(data) and not wine[3][len(data):].strip(b"\0")
    return False


def differences(ours, wine, allowed):
    """Texts saying how the two dumps differ; empty when they agree."""
    if isinstance(wine, str):
        return [wine]
    if ours is None:
        return [] if "refused-line" in allowed else ["the reader refuses a file the registry editor imports"]
    if "refused-line" in allowed:
        return ["the reader reads a file with a line the registry editor skips"]
    if "utf8-text" in allowed:
        return []
    found = []
    a, b = normal(ours), normal(wine)
    for key in sorted(set(a) | set(b)):
        if key not in a or key not in b:
            found.append(f"key {key}: only {'the reader' if key in a else 'regedit'} has it")
            continue
        # Below the corpus's key, each part is spelled as the file first spells it.
        spelled_a, spelled_b = ours.keys[key][0][len(KEY):], wine.keys[key][0][len(KEY):]
        if spelled_a != spelled_b:
            found.append(f"key {key}: spelled {spelled_a!r} by the reader, {spelled_b!r} by regedit")
        va, vb = a[key], b[key]
        if len(va) != len(vb) or not all(same_value(x, y, allowed) for x, y in zip(va, vb)):
            found.append(f"key {key}: values differ\n      reader:  {va}\n      regedit: {vb}")
    return found


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build", "win"), help="Windows build folder")
    parser.add_argument("--host", default=os.path.join(REPO, "build", "host"), help="host build folder")
    parser.add_argument("--seed", type=int, default=20261222)
    parser.add_argument("--count", type=int, default=250, help="generated files")
    args = parser.parse_args(argv)
    devicestate.use_build(args.host)
    folder = os.path.abspath(os.path.join(args.build, "reg-differential"))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    files = corpus_files(args.seed, args.count, folder)
    checks = []  # (label, path, reader's dump or None, allowed exceptions)
    for name, path, tags in files:
        allowed = exceptions_of(name, tags)
        ours = read_with_reader(path)
        checks.append((name, path, ours, allowed))
        rewrite = rewrite_for_import(path, folder, name) if ours is not None else None
        if rewrite is not None:
            checks.append((name + " as imported", rewrite, ours, allowed & {"unterminated"}))
    wine = import_with_retry(args.build, checks, folder)
    passed = failed = 0
    used = {}
    for (label, path, ours, allowed), theirs in zip(checks, wine):
        found = differences(ours, theirs, allowed)
        if found:
            failed += 1
            print(f"FAIL {label} ({os.path.relpath(path, REPO)})")
            for text in found:
                print("    " + text)
        else:
            passed += 1
            for e in allowed:
                used[e] = used.get(e, 0) + 1
    for name, (reason, _) in EXCEPTIONS.items():
        print(f"exception {name} ({used.get(name, 0)} files): {reason}")
    print(f"registry differential: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
