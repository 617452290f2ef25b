"""Reads a callgrind output file (written with --compress-strings=no
--compress-pos=no) and splits its instruction count by where the code lies.

  total      every instruction collected
  binding    instructions inside calls from the rest of the program into the
             platform binding (the simulated device, the shell registry
             helpers, the trace), counted once at the outermost such call
  own        total - binding: the system's own logic with the C and C++
             libraries it calls
  own_from_outside
             instructions inside calls from code outside the repository (the
             C library's exit, for instance) into the system's code (the
             repository's but for main, the binding and bench/, whose exit
             handler removes the bench device): what the system's own objects
             cost when the C library calls them

Run as a program it prints the four numbers of one file:
  python3 bench/callgrind_cost.py REPO_ROOT callgrind.out
"""

import os
import sys

BINDING_PARTS = ("platform/sim/", "platform/win32/", "platform/common/shell_registry.cpp",
                 "platform/common/trace_text.cpp")


class Costs:
    def __init__(self, total, binding, own_from_outside):
        self.total = total
        self.binding = binding
        self.own = total - binding
        self.own_from_outside = own_from_outside


def _relative(path, root):
    path = os.path.normpath(path)
    return path[len(root) + 1:] if path.startswith(root + os.sep) else None


def is_binding(path, root):
    rel = _relative(path, root)
    return rel is not None and any(rel.startswith(part) for part in BINDING_PARTS)


def is_repo(path, root):
    rel = _relative(path, root)
    return rel is not None and not rel.startswith("build/")


def is_system(path, root):
    """The system's own code: the repository's, the benchmarks' aside."""
    rel = _relative(path, root)
    return is_repo(path, root) and not rel.startswith("bench/")


def read_costs(path, root):
    root = os.path.normpath(os.path.abspath(root))
    total = binding = own_from_outside = 0
    ob = fl = fn_file = ""
    cob = cfl = cfn = None
    call_pending = False
    with open(path, encoding="utf-8", errors="replace") as out:
        for line in out:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            head, sep, rest = line.partition("=")
            if sep and head in ("ob", "fl", "fi", "fe", "fn", "cob", "cfi", "cfl", "cfn", "calls"):
                if head == "ob":
                    ob = rest
                elif head == "fl":
                    fl = fn_file = rest
                elif head in ("fi", "fe"):
                    fl = rest       # inlined code: its lines, not the function's file
                elif head == "fn":
                    fn_file = fl if fl else fn_file
                    cob = cfl = cfn = None
                elif head == "cob":
                    cob = rest
                elif head in ("cfi", "cfl"):
                    cfl = rest
                elif head == "cfn":
                    cfn = rest
                elif head == "calls":
                    call_pending = True
                continue
            if line.startswith(("summary:", "totals:")):
                if line.startswith("summary:"):
                    total = int(line.split()[1])
                continue
            if not line[0].isdigit() and line[0] not in "+-*":
                continue
            if call_pending:
                cost = int(line.split()[1]) if len(line.split()) > 1 else 0
                callee_file = cfl if cfl is not None else fn_file
                if is_binding(callee_file, root) and not is_binding(fn_file, root):
                    binding += cost
                if (is_system(callee_file, root) and not is_binding(callee_file, root)
                        and not is_repo(fn_file, root) and cfn != "main"):
                    own_from_outside += cost
                call_pending = False
                cob = cfl = cfn = None
    return Costs(total, binding, own_from_outside)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    costs = read_costs(argv[2], argv[1])
    print(f"total {costs.total}\nbinding {costs.binding}\nown {costs.own}\n"
          f"own_from_outside {costs.own_from_outside}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
