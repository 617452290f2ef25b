"""tools/orvasim record: a scenario (tests/README.md) of one run, written
from what the run did, so that it passes when run again unchanged:

  - its setup: the screen, the stylus and the home screen's focus the run
    was given;
  - the run line: the program and the exact command line;
  - its expectations: the exit code, the run's compared effects (`expect`,
    the form both devices compare) and the last value each registry write
    left (`expect-reg`).

Every text is written in the scenario format's own quoting (tracefmt), so
backslashes and quotes come out doubled as the format wants."""

import tracefmt


def registry_expectations(trace):
    """`expect-reg` lines for the values the run wrote (text and numbers;
    the last write of a value counts)."""
    last = {}
    for line in trace:
        fields = tracefmt.split_fields(line)
        if len(fields) != 5 or fields[0] != "reg-write":
            continue
        _, key, name, kind, data = fields
        if kind == "REG_SZ":
            value = tracefmt.quote(tracefmt.unquote(data))
        elif kind == "REG_DWORD":
            value = f"dword:{data}"
        else:
            continue
        shown = "@" if name in ('""', "@") else name
        last[(key.casefold(), tracefmt.unquote(name).casefold())] = f"expect-reg {key} {shown} = {value}"
    return list(last.values())


def text(args, device, trace, exit_code, focus):
    command_line = " ".join(args.words)
    lines = [f"title Recorded: {args.program} {command_line}".rstrip(), f"device {device}"]
    if args.screen:
        lines.append(f"screen {args.screen[0]} {args.screen[1]}")
    if args.stylus:
        lines.append(f"stylus {args.stylus[0]} {args.stylus[1]}")
    if focus:
        lines += [f"setting HomeScreen Panel {focus[0]}", f"setting HomeScreen Page {focus[1]}"]
    lines += [f"run {args.program} {command_line}".rstrip(), f"exit {exit_code}", ""]
    lines += [f"expect {line}" for line in tracefmt.sim_compared(trace)]
    lines += registry_expectations(trace)
    return "\n".join(lines) + "\n"
