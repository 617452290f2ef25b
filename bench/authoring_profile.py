"""A profile for the authoring rows: tests/authoring/base with panel Desk's
page holding N images in a grid of 40 x 40 pixel hotspots (wrapping every 12
columns, so rows go on below the band), each with its image value and its
definition, half of them launches and half #GOTO moves.

  python3 bench/authoring_profile.py <folder> <N>"""

import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BASE = os.path.join(os.path.dirname(HERE), "tests", "authoring", "base")


def make(folder, count):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    shutil.copytree(BASE, folder)
    images = "\n".join(f'      <Image ID="H{i}" Left="{(i % 12) * 40}" Top="{(i // 12) * 40}" Width="40" '
                       f'Height="40" />' for i in range(count))
    with open(os.path.join(folder, "fs", "Windows", "Desk_480x800.cpr"), "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="utf-8"?>\n<Layout>\n  <TitaniumListView ID="HomeNav">\n'
                  '    <Layer ID="Focus" Height="140" />\n  </TitaniumListView>\n  <Layer ID="DeskExpanded">\n'
                  f'    <Layer ID="Page">\n{images}\n    </Layer>\n  </Layer>\n  <Layer ID="ClockExpanded">\n'
                  '    <Layer ID="Page">\n      <Image ID="Face" Left="0" Top="0" Width="480" Height="140" />\n'
                  '    </Layer>\n  </Layer>\n</Layout>\n')
    values = "".join(f'"H{i}"="\\\\Program Files\\\\Orvalink\\\\skin\\\\mail.png"\n' for i in range(count))
    with open(os.path.join(folder, "registry.reg"), encoding="utf-8") as handle:
        registry = handle.read()
    page1 = "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Desk\\Page1]\n"
    start = registry.index(page1) + len(page1)
    end = registry.index("\n[", start)
    registry = registry[:start] + values + '"ACTIONURLORV"="\\\\Windows\\\\tmail.exe"\n' + registry[end:]
    page2 = "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Desk\\Page2]\n"
    start = registry.index(page2) + len(page2)
    end = registry.index("\n[", start)
    registry = registry[:start] + '"ACTIONURLORV"="#GOTO Page1"\n' + registry[end:]
    with open(os.path.join(folder, "registry.reg"), "w", encoding="utf-8") as handle:
        handle.write(registry)
    actions = "".join(f"H{i}=" + (f"\\Windows\\tmail.exe|-to {i}" if i % 2 else "#GOTO Page2") + "\n"
                      for i in range(count))
    with open(os.path.join(folder, "fs", "Program Files", "Orvalink", "Desk.orv"), "w", encoding="utf-8") as out:
        out.write(f"[Page1]\n{actions}default=\\Windows\\tmail.exe\n\n[Page2]\nH0=#GOTO Page1\n")


if __name__ == "__main__":
    make(sys.argv[1], int(sys.argv[2]))
