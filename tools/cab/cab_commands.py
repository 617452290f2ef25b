"""tools/orvasim pack and install: a panel's Windows CE install cabinet, and
the simulated device's installer. The control file is written and read by
orva_cab (the system's own readers of the panel, the simulated device's
registry); the cabinet itself is packed and unpacked with gcab."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

COMMANDS = ("pack", "install")
TIMEOUT = 120
# A name the cabinet may hold: the control file, the files' 8.3 names, the setup DLL.
CABINET_NAME = re.compile(r"[A-Za-z0-9_-]{1,8}\.[0-9]{3}")


class CabError(RuntimeError):
    pass


def add_parsers(commands, add_device_options):
    pack = commands.add_parser("pack", help="a panel's install cabinet (.cab) for a phone")
    add_device_options(pack)
    pack.add_argument("panel")
    pack.add_argument("-o", dest="output", help="the cabinet (default <panel>.cab)")
    setup = pack.add_mutually_exclusive_group()
    setup.add_argument("--setup-stand-in", action="store_true",
                       help="carry the simulated device's stand-in of the setup DLL (for checks on the host only)")
    setup.add_argument("--no-setup", action="store_true",
                       help="carry no setup DLL: the panel order is then added to by hand")
    install = commands.add_parser("install", help="install a .cab on the simulated device (the profile's state)")
    add_device_options(install)
    install.add_argument("cab", help="the cabinet")
    install.add_argument("--remove", action="store_true", help="remove the package this cabinet installed")


def orva_cab(build):
    path = os.path.join(build, "tools", "cab", "orva_cab")
    if not os.access(path, os.X_OK):
        raise LookupError(f"orva_cab is not built in {build} (ninja -C {build})")
    return path


def setup_dll(repo):
    """The phone's setup DLL when the phone build has made it."""
    path = os.path.join(repo, "build", "wince", "tools", "cab", "OrvalinkSetup.dll")
    return path if os.path.isfile(path) else None


def gcab(*args):
    try:
        done = subprocess.run(["gcab"] + list(args), capture_output=True, text=True, timeout=TIMEOUT,
                              stdin=subprocess.DEVNULL)
    except FileNotFoundError:
        raise LookupError("gcab is not installed (apt-get install gcab)")
    if done.returncode != 0:
        raise CabError((done.stderr or done.stdout).strip() or f"gcab {args[0]} failed")
    return done.stdout


def make_cabinet(stage, output):
    """Packs the staged files (the control file first) into output."""
    names = sorted(os.listdir(stage), key=lambda n: (not n.endswith(".000"), n))
    os.makedirs(os.path.dirname(output), exist_ok=True)
    tmp = output + ".tmp"
    gcab("-c", "-z", "-n", tmp, *[os.path.join(stage, n) for n in names])
    os.replace(tmp, output)


def unpack(cab, folder):
    """Unpacks a cabinet into folder after checking every name it holds is a
    plain name of an install cabinet (no path, nothing that could leave folder)."""
    try:
        listing = gcab("-t", cab)
    except CabError as error:
        raise CabError(f"{cab} is not a readable cabinet ({error}); nothing was installed")
    names = [line for line in listing.splitlines() if line]
    bad = [n for n in names if not CABINET_NAME.fullmatch(n)]
    if bad:
        raise CabError(f"{cab} holds {bad[0]!r}, which is not a name of an install cabinet's file; "
                       f"nothing was installed")
    if len({n.lower() for n in names}) != len(names):
        raise CabError(f"{cab} holds two files of one name; nothing was installed")
    try:
        gcab("-x", "-C", folder, cab)
    except CabError as error:
        raise CabError(f"{cab} cannot be unpacked ({error}); nothing was installed")
    found = sorted(os.listdir(folder))
    if found != sorted(names) or not all(os.path.isfile(os.path.join(folder, n)) and
                                         not os.path.islink(os.path.join(folder, n)) for n in found):
        raise CabError(f"{cab} did not unpack to the files it lists; nothing was installed")


def run_cab(args, state, profile, words):
    env = dict(os.environ, ORVA_DEVICE=state, ORVA_PROFILE=os.path.relpath(profile))
    done = subprocess.run([orva_cab(args.build)] + words, env=env, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=TIMEOUT)
    print(done.stdout, end="")
    if done.returncode != 0:
        raise CabError(done.stderr.strip().replace("orva_cab: ", "", 1))
    return done.stdout


def pack(args, repo, state_folder, make_state):
    profile, state = state_folder(args)
    make_state(profile, state)
    output = os.path.abspath(args.output or f"{args.panel}.cab")
    words = ["pack", args.panel]
    dll = setup_dll(repo)
    with tempfile.TemporaryDirectory(prefix="orva-pack-") as stage:
        if args.setup_stand_in:
            extra = ["--setup-stand-in"]
        else:
            extra = ["--setup", dll] if dll and not args.no_setup else []
        run_cab(args, state, profile, words + [stage] + extra)
        make_cabinet(stage, output)
    print(f"wrote {args.output or os.path.relpath(output)}")
    return 0


def app_name(args, folder):
    control = [n for n in os.listdir(folder) if n.lower().endswith(".000")]
    if len(control) != 1:
        raise CabError("not a Windows CE install cabinet: it holds no <name>.000 control file")
    done = subprocess.run([orva_cab(args.build), "read", os.path.join(folder, control[0])], capture_output=True,
                          text=True, stdin=subprocess.DEVNULL, timeout=TIMEOUT)
    match = re.match(r'application "(.*)" provider ', done.stdout)
    if done.returncode != 0 or not match:
        raise CabError(done.stderr.strip().replace("orva_cab: ", "", 1))
    return match.group(1)


def install(args, marker, state_folder, make_state):
    """Installs on the profile's state folder: made from the profile when it
    does not exist yet, kept as it is otherwise (earlier installs stay)."""
    profile, state = state_folder(args)
    if not os.path.isfile(args.cab):
        raise CabError(f"{args.cab}: no such file")
    if not os.path.exists(os.path.join(state, marker)):
        make_state(profile, state)
    with tempfile.TemporaryDirectory(prefix="orva-install-") as folder:
        unpack(os.path.abspath(args.cab), folder)
        if args.remove:
            run_cab(args, state, profile, ["remove", app_name(args, folder)])
        else:
            run_cab(args, state, profile, ["install", folder])
    print(f"(state folder: {os.path.relpath(state)})")
    return 0


def run(args, repo, marker, state_folder, make_state):
    try:
        if args.command == "pack":
            return pack(args, repo, state_folder, make_state)
        return install(args, marker, state_folder, make_state)
    except CabError as error:
        print(f"orvasim: {error}", file=sys.stderr)
        return 1
