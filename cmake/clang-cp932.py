#!/usr/bin/env python3
"""Compiler launcher of clang builds: narrow string literals in CP932.

GCC stores every narrow string literal in the system code page (-fexec-charset=CP932); clang knows no execution
character set but UTF-8. For clang each source is preprocessed first (headers included, comments gone), then every
narrow string literal that holds characters beyond ASCII is written again with those characters as their CP932
bytes in octal escapes, and the result is compiled. Literals with an encoding prefix (u8, u, U, L) keep theirs.
The preprocessing step writes the dependency file, so a changed header rebuilds what includes it.

Usage (CMAKE_CXX_COMPILER_LAUNCHER): clang-cp932.py [LAUNCHER...] COMPILER ARGS...
"""
import os
import re
import subprocess
import sys


def escaped(text):
    """The literal body text (UTF-8 decoded) with its non-ASCII characters as CP932 octal escapes."""
    out = []
    for ch in text:
        if ord(ch) < 0x80:
            out.append(ch)
            continue
        try:
            data = ch.encode("cp932")
        except UnicodeEncodeError:
            data = ch.encode("utf-8")
        out.append("".join("\\%03o" % b for b in data))
    return "".join(out)


# Line markers and pragmas, raw strings, string literals and character literals (so that a quote inside one
# is never taken for the start of a string), each with its encoding prefix.
TOKEN = re.compile(
    r"""
    (?P<directive>^[ \t]*\#[^\n]*)
    |(?<![A-Za-z0-9_])(?P<rprefix>u8|u|U|L)?R"(?P<delim>[^()\\\s"]{0,16})\((?P<rbody>.*?)\)(?P=delim)"
    |(?<![A-Za-z0-9_])(?P<prefix>u8|u|U|L)?"(?P<body>(?:\\.|[^\\"\n])*)"
    |(?<![A-Za-z0-9_])(?:u8|u|U|L)?'(?:\\.|[^\\'\n])*'
    """,
    re.M | re.S | re.X,
)


def wide(text):
    return any(ord(c) >= 0x80 for c in text)


def replace(m):
    if m.group("directive") is not None:
        return m.group(0)
    if m.group("rbody") is not None:
        body = m.group("rbody")
        if m.group("rprefix") or not wide(body):
            return m.group(0)
        plain = body.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
        return '"' + escaped(plain) + '"'
    if m.group("body") is not None:
        body = m.group("body")
        if m.group("prefix") or not wide(body):
            return m.group(0)
        return '"' + escaped(body) + '"'
    return m.group(0)


GAP = re.compile(r"(?:\s|^[ \t]*#[^\n]*)*\Z", re.M)


def transform(source):
    # Adjacent string literals are one literal: when one of them has a prefix (u8"..." "..."), all keep theirs.
    matches = list(TOKEN.finditer(source))
    keep = set()
    group = []
    for i, m in enumerate(matches):
        if m.group("directive") is not None:
            continue  # a line marker between two pieces of one literal
        literal = m.group("body") is not None or m.group("rbody") is not None
        if literal and group and GAP.match(source, matches[group[-1]].end(), m.start()):
            group.append(i)
        else:
            group = [i] if literal else []
        if literal and any(matches[j].group("prefix") or matches[j].group("rprefix") for j in group):
            keep.update(group)
    out = []
    pos = 0
    for i, m in enumerate(matches):
        out.append(source[pos:m.start()])
        out.append(m.group(0) if i in keep else replace(m))
        pos = m.end()
    out.append(source[pos:])
    return "".join(out)


def main(argv):
    args = argv[1:]
    if "-c" not in args:
        os.execvp(args[0], args)
    # The compiler is the first argument that is not a launcher (ccache).
    first = 0
    while first < len(args) - 1 and os.path.basename(args[first]).startswith("ccache"):
        first += 1
    launcher, compiler, flags = args[:first], args[first], args[first + 1:]
    c = flags.index("-c")
    source = flags[c + 1]
    if not source.endswith((".cpp", ".cc", ".cxx")):
        os.execvp(args[0], args)
    o = flags.index("-o")
    target = flags[o + 1]
    pre = target + ".ii"
    # 1. Preprocessed, with the dependency file.
    step = list(flags)
    step[c] = "-E"
    step[o + 1] = pre
    result = subprocess.run([compiler] + step)
    if result.returncode != 0:
        return result.returncode
    with open(pre, "r", encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    with open(pre, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(transform(text))
    # 2. Compiled from the preprocessed text, without the dependency flags.
    rest = []
    skip = False
    for i, a in enumerate(flags):
        if skip:
            skip = False
            continue
        if a in ("-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-MD", "-MMD"):
            continue
        # The include paths were used by the preprocessing.
        if a in ("-isystem", "-iquote", "-idirafter", "-include"):
            skip = True
            continue
        if a.startswith(("-I", "-isystem", "-iquote")):
            continue
        rest.append(pre if i == c + 1 else a)
    result = subprocess.run(launcher + [compiler] + rest)
    try:
        os.remove(pre)
    except OSError:
        pass
    return result.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv))
