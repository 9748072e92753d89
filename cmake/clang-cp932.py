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


# A string or character literal, with its prefix; raw strings apart.
TOKEN = re.compile(
    r'(?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\()'
    r'|(?P<prefix>u8|u|U|L)?(?P<quote>["\'])(?P<body>(?:\\.|[^\\\n])*?)(?P=quote)'
    r'|(?P<skip>[A-Za-z_0-9]+|.)',
    re.S,
)


def transform(source):
    out = []
    pos = 0
    n = len(source)
    # Lines starting with '#' (line markers, pragmas) pass as they are.
    while pos < n:
        if (pos == 0 or source[pos - 1] == "\n") and source.startswith("#", pos):
            end = source.find("\n", pos)
            end = n if end < 0 else end + 1
            out.append(source[pos:end])
            pos = end
            continue
        m = TOKEN.match(source, pos)
        if m is None:
            out.append(source[pos])
            pos += 1
            continue
        if m.group("raw"):
            start = m.group("raw")
            prefix = start[: start.index("R")]
            close = ")" + m.group("delim") + '"'
            end = source.find(close, m.end())
            if end < 0:
                out.append(source[pos:])
                break
            body = source[m.end():end]
            if prefix == "" and any(ord(c) >= 0x80 for c in body):
                plain = body.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
                out.append('"' + escaped(plain) + '"')
            else:
                out.append(source[pos:end + len(close)])
            pos = end + len(close)
            continue
        if m.group("quote") == '"' and not m.group("prefix"):
            body = m.group("body")
            out.append('"' + (escaped(body) if any(ord(c) >= 0x80 for c in body) else body) + '"')
        else:
            out.append(m.group(0))
        pos = m.end()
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
