#!/usr/bin/env python3
"""Lists the functions of engine/, Assets/ and app/ longer than 80 lines.

A function's length runs from the line its name is on to the line of its closing brace. Tables
(a function that is one long list of registrations or cases) may stand in tools/long_functions.allow
with the reason they are long; they are listed apart and never fail the check.

    tools/long_functions.py            report, exit 0
    tools/long_functions.py --check    report, exit 1 if any function not allowed is too long
    tools/long_functions.py --limit N  another limit (default 80)
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ["engine", "Assets", "app"]
ALLOW_FILE = os.path.join(ROOT, "tools", "long_functions.allow")
QUALIFIERS = {"const", "override", "final", "noexcept", "mutable", "try", "volatile", "&", "&&"}
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "requires"}


def blank_code(text):
    """The text with comments, strings, character literals and preprocessor lines blanked out
    (newlines kept, so line numbers still hold)."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A directive, with its continuation lines.
            while i < n and not (text[i] == "\n" and text[i - 1] != "\\"):
                out.append("\n" if text[i] == "\n" else " ")
                i += 1
            continue
        if c == "\n":
            out.append(c)
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.extend("\n" if ch == "\n" else " " for ch in text[i:end])
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append('""')
            out.extend("\n" if ch == "\n" else " " for ch in text[i + 2:end])
            i = end
            continue
        if c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(" ")  # a digit separator: 1'000'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * max(0, j - i - 1) + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def function_name(header):
    """The qualified name before the parameter list of a function header, or None."""
    depth = 0
    for k, ch in enumerate(header):
        if ch == "(":
            if depth == 0:
                m = re.search(r"((?:[A-Za-z_~][\w]*\s*(?:<[^<>;{}()]*>)?\s*::\s*)*~?(?:operator\s*\S+?|[A-Za-z_]\w*))\s*$",
                              header[:k])
                if not m:
                    return None
                name = re.sub(r"\s+", "", m.group(1))
                return None if name.split("::")[-1] in NOT_FUNCTIONS else name
            depth += 1
        elif ch == ")":
            depth -= 1
    return None


def last_token(header):
    m = re.search(r"(\w+|&&|\S)\s*$", header)
    return m.group(1) if m else ""


def functions(path):
    """(name, first line, last line) of every function body at namespace or class scope."""
    with open(path, encoding="utf-8", errors="replace") as f:
        code = blank_code(f.read())
    found = []
    scopes = []  # kinds of the open braces: "scope" (namespace, class, ...), "init", "body", "block"
    header_start = 0  # where the text since the last ; { or } begins
    body = None  # (name, line) of the function whose body is open, with its scope depth
    line = 1
    for i, ch in enumerate(code):
        if ch == "\n":
            line += 1
        if ch == ";":
            if not scopes or scopes[-1] == "scope":
                header_start = i + 1
        elif ch == "{":
            header = code[header_start:i]
            in_scope = not scopes or scopes[-1] in ("scope", "init")
            if not in_scope:
                scopes.append("block")
                continue
            if scopes and scopes[-1] == "init":
                scopes.append("init")
                continue
            token = last_token(header)
            name = function_name(header) if "(" in header else None
            ctor_init = re.search(r"\)\s*(?:noexcept\s*)?:\s*[^;]*$", header) and token not in QUALIFIERS and token != ")"
            if name and not ctor_init and (token == ")" or token in QUALIFIERS or re.search(r"->\s*[\w:<>,\s*&]+$", header)):
                first = line - code[header_start + header.find("("):i].count("\n")  # the name's line
                scopes.append("body")
                body = (name, first, len(scopes))
            elif ctor_init:
                scopes.append("init")
            else:
                scopes.append("scope")
                header_start = i + 1
        elif ch == "}":
            if not scopes:
                continue
            kind = scopes.pop()
            if kind == "body" and body and body[2] == len(scopes) + 1:
                found.append((body[0], body[1], line))
                body = None
            if not scopes or scopes[-1] == "scope":
                header_start = i + 1
    return found


def read_allowed():
    allowed = {}
    if os.path.exists(ALLOW_FILE):
        with open(ALLOW_FILE, encoding="utf-8") as f:
            for raw in f:
                entry = raw.split("#", 1)[0].strip()
                if not entry:
                    continue
                key, _, reason = entry.partition(" ")
                if not reason.strip():
                    sys.exit(f"{ALLOW_FILE}: {key} has no reason")
                allowed[key] = reason.strip()
    return allowed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="fail on a function not allowed")
    parser.add_argument("--limit", type=int, default=80)
    args = parser.parse_args()
    allowed = read_allowed()
    long_ones, tables = [], []
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(ROOT, folder)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, ROOT)
                for fn, first, last in functions(path):
                    length = last - first + 1
                    if length <= args.limit:
                        continue
                    key = f"{rel}:{fn}"
                    (tables if key in allowed else long_ones).append((length, key, first))
    for length, key, first in sorted(long_ones, reverse=True):
        path, fn = key.split(":", 1)
        print(f"{path}:{first}: {fn}: {length} lines")
    for length, key, first in sorted(tables, reverse=True):
        path, fn = key.split(":", 1)
        print(f"{path}:{first}: {fn}: {length} lines (allowed: {allowed[key]})")
    if long_ones:
        print(f"{len(long_ones)} functions over {args.limit} lines", file=sys.stderr)
    return 1 if args.check and long_ones else 0


if __name__ == "__main__":
    sys.exit(main())
