"""The layout differential: each layout of a corpus (the checked-in
tests/fixtures/layouts/corpus and files from the seeded generator
layout_corpus) is built into a hotspot cache by the host build's
layout_cache_driver and by the Windows build's under Wine (one process for
the whole corpus). For every layout both must load it or refuse it for the
same reason at the same line and column, and write the same cache bytes or
none, up to the named exceptions below."""

import argparse
import os
import shutil
import subprocess
import sys

import layout_corpus
import once_more

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
CORPUS = os.path.join(REPO, "tests", "fixtures", "layouts", "corpus")

# Differences accepted on purpose (Wine is not Windows), each with its reason
# and the files it covers: a name of a checked-in layout, or a feature the
# generator marks a file with. None today: both builds decode and check the
# text by one set of rules before their parsers see it.
EXCEPTIONS = {}


def exceptions_of(name, features):
    return {e for e, (_, covers) in EXCEPTIONS.items() if name in covers or set(features) & set(covers)}


def write_corpus(seed, count, folder):
    """Writes the corpus into folder; {name: features}."""
    files = {}
    for entry in sorted(os.listdir(CORPUS)):
        if entry.endswith(".cpr"):
            shutil.copyfile(os.path.join(CORPUS, entry), os.path.join(folder, "corpus-" + entry))
            files["corpus-" + entry[:-4]] = []
    for name, data, features in layout_corpus.generate(seed, count):
        with open(os.path.join(folder, name + ".cpr"), "wb") as handle:
            handle.write(data)
        files[name] = features
    return files


def records(path):
    """{layout name: its record text} of a driver's result file."""
    with open(path, encoding="utf-8", errors="surrogateescape") as handle:
        text = handle.read()
    found = {}
    for block in text.split("== ")[1:]:
        name, _, body = block.partition("\n")
        found[name] = body
    return found


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_host(host, corpus, result):
    driver = os.path.join(host, "tests", "drivers", "layout_cache_driver")
    subprocess.run([driver, corpus, result, ""], check=True, stdin=subprocess.DEVNULL,
                   capture_output=True, timeout=300)


def run_wine(build, corpus, result):
    """Runs the driver under Wine, once more when it fails (now and then Wine
    fails to start a process at all); prints "flaky: ..." when the second
    run passes."""
    driver = os.path.join(build, "tests", "drivers", "layout_cache_driver.exe")
    wine_exec = [os.path.join(HERE, "wine-exec"), "--prefix",
                 os.path.join(os.path.abspath(build), "wineprefix")]

    def run_once(_drivers):
        """[None], or [the exception of a failed run]."""
        try:
            subprocess.run(wine_exec + [driver, windows_path(corpus), windows_path(result), "C:"],
                           check=True, stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
            return [None]
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
            return [error]
        finally:
            subprocess.run(wine_exec + ["--shutdown"], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)

    error, = once_more.run_once_more(["layout_cache_driver.exe"], run_once, failed=lambda e: e is not None,
                                     name=lambda label: label, why=failure_text)
    if error is not None:
        print(failure_text(error), file=sys.stderr)
        raise error


def failure_text(error):
    """The failed run and what it wrote on its error output (wine-exec says
    there why a session could not be made ready)."""
    said = (error.stderr or b"").decode(errors="replace").strip()
    return str(error) + (f": {said}" if said else "")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build", "win"), help="Windows build folder")
    parser.add_argument("--host", default=os.path.join(REPO, "build", "host"), help="host build folder")
    parser.add_argument("--seed", type=int, default=20261222)
    parser.add_argument("--count", type=int, default=400, help="generated files")
    args = parser.parse_args(argv)
    folder = os.path.abspath(os.path.join(args.build, "layout-differential"))
    corpus = os.path.join(folder, "corpus")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(corpus)
    files = write_corpus(args.seed, args.count, corpus)
    run_host(args.host, corpus, os.path.join(folder, "host.txt"))
    run_wine(args.build, corpus, os.path.join(folder, "wine.txt"))
    ours, theirs = records(os.path.join(folder, "host.txt")), records(os.path.join(folder, "wine.txt"))
    passed = failed = built = 0
    used = {}
    for name in sorted(files):
        a, b = ours.get(name), theirs.get(name)
        allowed = exceptions_of(name, files[name])
        if a is not None and "cache:" in a:
            built += 1
        if a is not None and a == b:
            passed += 1
            continue
        if a is not None and b is not None and allowed:
            passed += 1
            for e in allowed:
                used[e] = used.get(e, 0) + 1
            continue
        failed += 1
        print(f"FAIL {name} ({', '.join(files[name]) or 'no features'})")
        print("    host:\n      " + (a or "no record\n").replace("\n", "\n      ").rstrip())
        print("    wine:\n      " + (b or "no record\n").replace("\n", "\n      ").rstrip())
    for name, (reason, _) in EXCEPTIONS.items():
        print(f"exception {name} ({used.get(name, 0)} files): {reason}")
        if not used.get(name):
            print(f"FAIL exception {name} covers no file that differs: remove it")
            failed += 1
    print(f"{built} of {len(files)} layouts build a cache; results in {os.path.relpath(folder, REPO)}")
    print(f"layout differential: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
