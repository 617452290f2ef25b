"""Trace lines (tests/TRACE.md): fields split and joined, texts quoted, and the
compared form that scenarios check on both devices."""

import re

COMPARED_KINDS = ("message-box", "send", "repaint", "launch", "shell-error")
# The simulated device's desktop window, beneath the home screen's: what it
# receives is no home-screen window's under Wine either, so it is not compared.
DESKTOP_WINDOW = "#desktop"


def quote(text):
    out = ['"']
    for ch in text:
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append(f"\\x{ord(ch):02x}")
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


_ESCAPES = {"r": "\r", "n": "\n", "t": "\t", '"': '"', "\\": "\\"}


def unquote(field):
    """'"a\\"b"' -> 'a"b'. A field without quotes is returned as it is."""
    if len(field) < 2 or not (field.startswith('"') and field.endswith('"')):
        return field
    body, out, i = field[1:-1], [], 0
    while i < len(body):
        ch = body[i]
        if ch == "\\" and i + 1 < len(body):
            nxt = body[i + 1]
            if nxt == "x" and re.fullmatch(r"[0-9a-fA-F]{2}", body[i + 2:i + 4] or ""):
                out.append(chr(int(body[i + 2:i + 4], 16)))
                i += 4
                continue
            out.append(_ESCAPES.get(nxt, nxt))
            i += 2
            continue
        out.append(ch)
        i += 1
    return "".join(out)


def split_fields(line):
    """Fields of a line; quoted texts stay one field, quotes included. Runs of
    spaces outside quotes separate like one."""
    fields, i, n = [], 0, len(line)
    while i < n:
        if line[i] in " \t":
            i += 1
            continue
        start = i
        if line[i] == '"':
            i += 1
            while i < n and line[i] != '"':
                i += 2 if line[i] == "\\" else 1
            i = min(i + 1, n)
        while i < n and line[i] not in " \t":
            if line[i] == '"':  # a quote inside a bare word: keep to its end
                i += 1
                while i < n and line[i] != '"':
                    i += 2 if line[i] == "\\" else 1
            i += 1
        fields.append(line[start:i])
    return fields


def number(text):
    """A number as scenarios and logs write it: decimal, or hex after 0x."""
    if not re.fullmatch(r"0[xX][0-9a-fA-F]+|\d+", text):
        raise ValueError(f"expected a decimal or 0x hex number, not {text!r}")
    return int(text, 0) if text[:2].lower() == "0x" else int(text, 10)


def canonical(line):
    return " ".join(split_fields(line))


def kind(line):
    fields = split_fields(line)
    return fields[0] if fields else ""


def device_launch_file(path):
    """The launched file as the device names it: a bare file name is looked
    up in \\Windows, as the device's shell does; a drive letter is dropped."""
    if re.match(r"^[A-Za-z]:\\", path):
        path = path[2:]
    if "\\" not in path:
        path = "\\Windows\\" + path
    return path


def launch_line(path, params):
    return f"launch {quote(device_launch_file(path))} {quote(params)}"


def fold_repaints(lines):
    """A run of `invalidate` lines of one window becomes one `repaint` line
    (erase=1 when any of them asked for erasing), as a window repaints once;
    runs of `repaint` lines that a real window logged fold the same way. The
    simulated device's own fold does it (orva-device fold-repaints), the one
    the unit tests of page switching use too."""
    import devicestate  # it reads trace lines with this module
    text = "".join(line + "\n" for line in lines)
    return devicestate.tool_with_input(text.encode("utf-8"), "fold-repaints").decode("utf-8").splitlines()


def sim_compared(trace_lines):
    """The compared lines of a simulated-device trace."""
    picked = []
    for line in trace_lines:
        fields = split_fields(line)
        if not fields:
            continue
        if fields[0] == "message-box" and len(fields) >= 3:
            picked.append(" ".join(fields[:3]))
        elif fields[0] == "shell-execute" and len(fields) >= 4:
            picked.append(launch_line(unquote(fields[2]), unquote(fields[3])))
        elif fields[0] == "shell-error" and len(fields) >= 3:
            if picked and picked[-1].startswith("launch "):
                picked.pop()  # the request the shell refused launched nothing
            picked.append(f"shell-error {fields[2]}")
        elif fields[0] in ("send", "invalidate") and not (len(fields) >= 2 and fields[1] == DESKTOP_WINDOW):
            picked.append(" ".join(fields))
    return fold_repaints(picked)


def split_command_line(command_line):
    """(first word, rest) the way a program's start-up reads its command line:
    a quoted first word runs to the next quote; the rest starts after one
    white-space character."""
    if command_line.startswith('"'):
        end = command_line.find('"', 1)
        if end < 0:
            return command_line[1:], ""
        first, rest = command_line[1:end], command_line[end + 1:]
    else:
        match = re.match(r"[^ \t]*", command_line)
        first, rest = match.group(0), command_line[match.end():]
    if rest[:1] in (" ", "\t"):
        rest = rest[1:]
    return first, rest


# The box Wine's shell shows when a launch target does not exist. What the
# phone's shell shows then is its own (only a phone can say its words), so
# both devices compare the fact: `shell-error not-found`.
WINE_SHELL_NOT_FOUND = ("File not found.", "Error")


def _is_wine_shell_error(fields):
    return (unquote(fields[1]).strip(), unquote(fields[2])) == WINE_SHELL_NOT_FOUND


def wine_compared(event_lines, launch_lines):
    """The compared lines of a Wine run: the events that the message-box
    closer and the home-screen stand-in logged, and the launch recorder's
    lines turned into `launch` lines."""
    picked = []
    for line in event_lines:
        fields = split_fields(line)
        if not fields:
            continue
        if fields[0] == "message-box" and len(fields) >= 3 and _is_wine_shell_error(fields):
            picked.append("shell-error not-found")
        elif fields[0] == "message-box" and len(fields) >= 3:
            picked.append(" ".join(fields[:3]))
        elif fields[0] in ("send", "invalidate", "repaint"):
            picked.append(" ".join(fields))
    picked = fold_repaints(picked)
    for line in launch_lines:
        fields = split_fields(line)
        if len(fields) >= 3 and fields[0] == "launched":
            first, rest = split_command_line(unquote(fields[2]))
            picked.append(launch_line(first, rest))
    return picked


def compare_key(line):
    """What two compared lines must share to be equal: launch files compare
    without letter case, as the device's file names do."""
    fields = split_fields(line)
    if fields and fields[0] == "launch" and len(fields) >= 2:
        fields[1] = fields[1].casefold()
    return tuple(fields)
