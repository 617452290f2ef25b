#!/usr/bin/env python3
"""screen_check.py [--build build/win] [--display N] [--shots folder]

Orvalink's press feedback on a real screen: the Windows build's drawing code
under Wine, checked in screenshots of the virtual display (xwd -root,
converted with ImageMagick).

Wine draws into a window of another process through a surface of its own
that never reaches the screen, so Orvalink's feedback in the home-screen
stand-in cannot be seen there. Here tests/wine/feedback_probe.exe owns a
full-screen window (colour 0,0,200), calls ShowPressFeedback on it exactly
as action execution does, and waits; the first screenshot is taken while
the feedback is shown, the second after the removal call has made the
window repaint. Each case says what the first must show over the tapped
rectangle and around it; the second must show the bare window again.

Prints one line per case and the closing line "N passed, N failed"; exit
code 1 when a case failed. Screenshots are kept in --shots (default:
<build>/screen-check)."""

import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import wine_session  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))
BACKGROUND = (0, 0, 200)
RED = (255, 0, 0)
FOLDER = "orva-screen"           # C:\orva-screen: settings, pictures, handshake
PROBE_KEY = r"HKLM\Software\Microsoft\CHome\Probe\Page1"
RECT = (40, 300, 200, 380)       # the tapped rectangle, screen = client here


def red_bmp(width, height):
    """A 24-bit BMP of one red colour."""
    stride = (width * 3 + 3) // 4 * 4
    pixels = (b"\x00\x00\xff" * width + b"\x00" * (stride - width * 3)) * height
    header = b"BM" + (54 + len(pixels)).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + width.to_bytes(4, "little") + height.to_bytes(4, "little")
    info += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(4)
    info += len(pixels).to_bytes(4, "little") + bytes(16)
    return header + info + pixels


def near(a, b, slack=3):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


class Shot:
    """A screenshot as rows of RGB pixels."""

    def __init__(self, ppm):
        parts, at = [], 0
        while len(parts) < 4:  # P6, width, height, maximum
            while ppm[at:at + 1].isspace():
                at += 1
            if ppm[at:at + 1] == b"#":
                at = ppm.index(b"\n", at) + 1
                continue
            end = at
            while not ppm[end:end + 1].isspace():
                end += 1
            parts.append(ppm[at:end])
            at = end
        self.width, self.height = int(parts[1]), int(parts[2])
        self.data = ppm[at + 1:]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])


def take_shot(display, path):
    xwd = subprocess.run(["xwd", "-root", "-silent", "-display", f":{display}"],
                         capture_output=True, timeout=30, check=True).stdout
    ppm = subprocess.run(["convert", "xwd:-", "ppm:-"], input=xwd, capture_output=True, timeout=30,
                         check=True).stdout
    subprocess.run(["convert", "ppm:-", path], input=ppm, capture_output=True, timeout=30)
    return Shot(ppm)


def points():
    l, t, r, b = RECT
    mid_x, mid_y = (l + r) // 2, (t + b) // 2
    return {"left": (l, mid_y), "top": (mid_x, t), "right": (r - 1, mid_y), "bottom": (mid_x, b - 1),
            "inside": (mid_x, mid_y), "outside": (l - 1, mid_y), "below": (mid_x, b)}


def expect_edge(shot):
    p = {name: shot.pixel(*at) for name, at in points().items()}
    failures = []
    for side in ("left", "top", "right", "bottom"):
        if p[side] == BACKGROUND:
            failures.append(f"no edge on the {side} side")
    if sum(p["left"]) <= sum(p["right"]) or sum(p["top"]) <= sum(p["bottom"]):
        failures.append(f"not raised: left/top {p['left']}/{p['top']} should be lighter than"
                        f" right/bottom {p['right']}/{p['bottom']}")
    for spot in ("inside", "outside", "below"):
        if p[spot] != BACKGROUND:
            failures.append(f"{spot} the edge changed to {p[spot]}")
    return failures


def expect_colour(colour):
    def check(shot):
        p = {name: shot.pixel(*at) for name, at in points().items()}
        failures = [f"{spot} is {p[spot]}, not {colour}"
                    for spot in ("left", "top", "right", "bottom", "inside") if not near(p[spot], colour)]
        failures += [f"{spot} the rectangle changed to {p[spot]}"
                     for spot in ("outside", "below") if p[spot] != BACKGROUND]
        return failures
    return check


def expect_untouched(shot):
    return [f"{name} at {at} is {shot.pixel(*at)}, not the window's {BACKGROUND}"
            for name, at in points().items() if shot.pixel(*at) != BACKGROUND]


# name, Orvalink.ini, registry value for the fallback (or None), feedback text, check
CASES = [
    ("raised edge by default", b"[Offsets]\r\n480x800=0\r\n", None, None, expect_edge),
    ("BUTTON: raised edge", b"[Click]\r\nType=BUTTON\r\n", None, None, expect_edge),
    ("picture, Alpha 100: opaque and stretched",
     b"[Click]\r\nType=PICTURE\r\nPicture=%WINDOWS%\\red.bmp\r\nAlpha=100\r\n", None, None, expect_colour(RED)),
    ("empty Picture: the value named by the hotspot id, Alpha 50 blended",
     b"[Click]\r\nType=PICTURE\r\nAlpha=50\r\n", ("Mail", "%WINDOWS%\\red.bmp"), "Mail",
     expect_colour((127, 0, 100))),
    ("NONE: nothing drawn", b"[Click]\r\nType=NONE\r\n", None, None, expect_untouched),
]


def run_case(session, shots, number, case):
    name, settings, registry, text, check = case
    folder = os.path.join(session.drive_c, FOLDER)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with open(os.path.join(folder, "Orvalink.ini"), "wb") as handle:
        handle.write(settings)
    with open(os.path.join(folder, "red.bmp"), "wb") as handle:
        handle.write(red_bmp(4, 4))
    if registry:
        session.reg(["add", PROBE_KEY, "/v", registry[0], "/d", registry[1], "/f"])
    args = [f"C:\\{wine_session.TOOLS}\\feedback_probe.exe", f"C:\\{FOLDER}"] + [str(n) for n in RECT]
    probe = session.popen(args + ([text] if text else []))
    failures = []
    try:
        if not wait_for(os.path.join(folder, "shown"), probe):
            return [f"the probe showed nothing (exit code {probe.poll()})"]
        during = take_shot(session.xvfb.display, os.path.join(shots, f"{number}-during.png"))
        failures += ["while shown: " + f for f in check(during)]
        open(os.path.join(folder, "shot"), "wb").close()
        if not wait_for(os.path.join(folder, "removed"), probe):
            return failures + ["the probe did not remove the feedback"]
        after = take_shot(session.xvfb.display, os.path.join(shots, f"{number}-after.png"))
        failures += ["after the repaint: " + f for f in expect_untouched(after)]
        open(os.path.join(folder, "done"), "wb").close()
        probe.wait(20)
        if probe.returncode != 0:
            failures.append(f"the probe ended with {probe.returncode}")
    finally:
        if probe.poll() is None:
            probe.kill()
            probe.wait()
    return failures


def wait_for(path, process, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(path):
            return True
        if process.poll() is not None:
            return os.path.exists(path)
        time.sleep(0.05)
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[2])
    parser.add_argument("--build", default=os.path.join(REPO, "build/win"))
    parser.add_argument("--display", type=int, default=None)
    parser.add_argument("--shots", default=None)
    args = parser.parse_args()
    helpers = os.path.join(args.build, "wine-helpers")
    if not os.path.isfile(os.path.join(helpers, "feedback_probe.exe")):
        print(f"screen check: {helpers}/feedback_probe.exe is not built")
        print("0 passed, 1 failed")
        return 1
    shots = args.shots or os.path.join(args.build, "screen-check")
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    session = wine_session.WineSession(os.path.join(args.build, "screen-check-wine"), helpers, args.display)
    wine_session.install_signal_handlers()
    passed = failed = 0
    try:
        session.start(480, 800)
        session.reset()
        for number, case in enumerate(CASES, 1):
            try:
                failures = run_case(session, shots, number, case)
            except (wine_session.WineError, subprocess.SubprocessError, OSError) as error:
                failures = [f"runner error: {error}"]
            if failures:
                failed += 1
                print(f"FAIL screen: {case[0]}")
                for failure in failures:
                    print("    " + failure)
            else:
                passed += 1
                print(f"ok   screen: {case[0]}")
            sys.stdout.flush()
    finally:
        session.close()
    print(f"screenshots: {shots}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
