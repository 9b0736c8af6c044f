#!/usr/bin/env python3
"""Unity groups for a library's sources: which sources compile together.

The sources of one folder compile as one unit (in chunks of at most
CHUNK sources), which parses the headers they share once instead of once
per file. Sources that would not mean the same thing in such a unit
compile alone:

- a source that declares a file-local name (in an anonymous namespace, or
  `static` at namespace scope) that another source of its folder declares
  too: in one unit the two would clash, or worse, two functions of one name
  would silently become overloads of each other;
- a source that leaves a macro defined without `#undef`, which would reach
  the sources after it;
- a source with a line "// This source compiles alone: <why>", for what
  this script cannot see (two headers it includes with another source of
  its folder that cannot be included together, say).

A `using namespace` at namespace scope reaches the sources after it too:
only sources with the same such directives share a unit.

Usage (each may start with --chunk N, the largest group; default 10):
  unity_groups.py --cmake OUT SOURCE...   writes OUT, a CMake file that puts
                                          each grouped source in its group
  unity_groups.py --check OUT SOURCE...   exits 1 when the sources no longer
                                          give the groups written in OUT
                                          (run cmake again)
  unity_groups.py --report SOURCE...      prints what keeps each source alone
A SOURCE of the form @FILE stands for the sources listed in FILE, one a line.
"""

import collections
import os
import re
import sys

CHUNK = 10

KEYWORDS = set(
    "if for while switch return sizeof alignof decltype static_assert operator noexcept requires "
    "const constexpr consteval constinit inline static auto void int bool override final typename "
    "template unsigned signed long short char double float struct class enum union".split())


def strip(src):
    """The source without comments, string and character literals (newlines kept)."""
    out = []
    i, n = 0, len(src)
    while i < n:
        c = src[i]
        if src.startswith("//", i):
            j = src.find("\n", i)
            i = n if j < 0 else j
            continue
        if src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * src.count("\n", i, j))
            i = j
            continue
        if c == "R" and src.startswith('R"', i) and (i == 0 or not (src[i - 1].isalnum() or src[i - 1] == "_")):
            m = re.match(r'R"([^(\s]{0,16})\(', src[i:i + 20])
            if m:
                end = ")" + m.group(1) + '"'
                j = src.find(end, i + len(m.group(0)))
                j = n if j < 0 else j + len(end)
                out.append('""' + "\n" * src.count("\n", i, j))
                i = j
                continue
        if c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and src[i - 1].isalnum() and i + 1 < n and src[i + 1].isalnum():
                i += 1
                continue
            j = i + 1
            while j < n and src[j] != c and src[j] != "\n":
                if src[j] == "\\":
                    j += 1
                j += 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def declared_name(statement):
    """The name a namespace-scope declaration declares, or None."""
    st = statement.strip()
    st = re.sub(r"^template\s*<.*?>\s*(?=[a-zA-Z_])", "", st, flags=re.S)
    st = re.sub(r"\[\[.*?\]\]", "", st).strip()
    if not st or st.startswith(("namespace", "friend", "extern ")):
        return None
    if st.startswith("using"):
        m = re.match(r"using\s+(\w+)\s*=", st)
        if m:
            return m.group(1)
        # A using-declaration brings in a name declared elsewhere: the same
        # one in two sources is no clash, but beside any other declaration
        # of that name it is.
        m = re.match(r"using\s+((?:typename\s+)?[\w:]*?(\w+))$", st)
        return (m.group(2), "using " + re.sub(r"\s+", "", m.group(1))) if m else None
    m = re.match(r"(?:typedef\s.*\b(\w+)\s*$)", st, flags=re.S)
    if m:
        return m.group(1)
    m = re.match(r"(?:(?:static|inline|constexpr)\s+)*(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(\w+)", st)
    if m:
        return m.group(1)
    head = re.split(r"\(|=|\{|\[", st, maxsplit=1)[0]
    if "operator" in head:
        return None  # operators of file-local types are found by their operands
    words = re.findall(r"[A-Za-z_]\w*", head)
    if len(words) == 1 and st[len(head):].startswith("("):
        return None  # a macro's use (TEST(...) {...}): a declaration has a type before its name
    ids = [x for x in words if x not in KEYWORDS]
    return ids[-1] if ids else None


def add_name(names, declared):
    """Records a declaration: a plain name, or (name, entity) of a
    using-declaration."""
    name, what = declared if isinstance(declared, tuple) else (declared, "own")
    if names.get(name, what) != what:
        what = "own"
    names[name] = what


def scan(path):
    """(file-local names, reasons the source cannot share a unit, its
    using-directives at namespace scope) of one source."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    code = strip(text)
    leaks = []
    m = re.search(r"^//\s*This source compiles alone\b:?\s*(.*)$", text, flags=re.M)
    if m:
        leaks.append(f"it says so ({m.group(1).strip() or 'no reason given'})")
    directives = set()
    defined = set()
    for m in re.finditer(r"^\s*#\s*(define|undef)\s+(\w+)", code, flags=re.M):
        if m.group(1) == "define":
            defined.add(m.group(2))
        else:
            defined.discard(m.group(2))
    for name in sorted(defined):
        leaks.append(f"macro {name} left defined")
    code = re.sub(r"^\s*#.*(?:\\\n.*)*$", "", code, flags=re.M)

    names = {}
    # A stack of open braces: 'ns' for a named namespace, 'anon' for an
    # anonymous one, 'other' for everything else (classes, functions, ...).
    stack = []
    statement = []
    i, n = 0, len(code)
    while i < n:
        c = code[i]
        at_namespace_scope = all(kind in ("ns", "anon") for kind in stack)
        if c == "{":
            st = "".join(statement).strip()
            kind = "other"
            if at_namespace_scope:
                m = re.search(r"(?:^|\s)(inline\s+)?namespace\s*([\w:]*)\s*$", st)
                if m:
                    kind = "ns" if m.group(2) else "anon"
                elif re.search(r'extern\s*"C"\s*$', st):
                    kind = "ns"
                else:
                    local = "anon" in stack or re.match(r"(?:\[\[.*?\]\]\s*)?static\b", st)
                    name = declared_name(st)
                    if local and name:
                        add_name(names, name)
            stack.append(kind)
            statement = []
        elif c == "}":
            if stack:
                stack.pop()
            statement = []
        elif c == ";":
            if at_namespace_scope:
                st = "".join(statement).strip()
                if re.match(r"using\s+namespace\b", st):
                    directives.add(re.sub(r"\s+", " ", st))
                elif "anon" in stack or re.match(r"(?:\[\[.*?\]\]\s*)?static\b", st):
                    name = declared_name(st)
                    if name:
                        add_name(names, name)
            statement = []
        elif at_namespace_scope:
            statement.append(c)
        i += 1
    return names, leaks, directives


def groups_of(sources, chunk=CHUNK):
    """{source: group name} for the sources that compile together, and
    {source: reasons} for those that compile alone."""
    by_folder = collections.defaultdict(list)
    for s in sources:
        by_folder[os.path.dirname(os.path.abspath(s))].append(os.path.abspath(s))
    alone = {}
    groups = {}
    root = os.path.commonpath(list(by_folder)) if by_folder else ""
    for folder, files in sorted(by_folder.items()):
        files.sort()
        scanned = {f: scan(f) for f in files}
        where = collections.defaultdict(list)
        for f, (names, leaks, _) in scanned.items():
            if leaks:
                alone[f] = leaks
            for name, what in names.items():
                where[name].append((f, what))
        # Sources that declare one name clash, unless each brings in the same
        # entity with a using-declaration.
        shared = {}
        for name, decls in where.items():
            kinds = {what for _, what in decls}
            if len(kinds) == 1 and next(iter(kinds)) != "own":
                continue
            shared[name] = [f for f, _ in decls if f not in alone]
        # Of the sources that share a name, all but one compile alone: the
        # one that shares the most names with the others goes first, until
        # no two sources left together share one.
        while True:
            clashes = collections.Counter()
            for name, fs in shared.items():
                if len(fs) > 1:
                    clashes.update(fs)
            if not clashes:
                break
            f = max(sorted(clashes), key=lambda x: clashes[x])
            reasons = []
            for name, fs in shared.items():
                if f in fs and len(fs) > 1:
                    others = ", ".join(os.path.basename(o) for o in fs if o != f)
                    reasons.append(f"'{name}' also declared in {others}")
            alone[f] = reasons
            for fs in shared.values():
                if f in fs:
                    fs.remove(f)
        # A using-directive at namespace scope reaches every source after
        # it in a unit: only sources with the same directives share one.
        by_directives = collections.defaultdict(list)
        for f in files:
            if f not in alone:
                by_directives[tuple(sorted(scanned[f][2]))].append(f)
        # The folder's path below the library's own names the group, so that
        # two folders of one library never share a unit.
        label = re.sub(r"\W", "_", os.path.relpath(folder, root)) if folder != root else "root"
        for d, (directives, together) in enumerate(sorted(by_directives.items())):
            if len(together) < 2:
                continue
            chunks = (len(together) + chunk - 1) // chunk
            size = (len(together) + chunks - 1) // chunks
            prefix = f"{label}_u{d}" if directives else label
            for k, f in enumerate(together):
                groups[f] = f"{prefix}_{k // size}"
    return groups, alone


def cmake_text(groups):
    lines = ["# Written by cmake/unity_groups.py: the unity group of each source."]
    for f, g in sorted(groups.items()):
        lines.append(f'set_source_files_properties("{f}" PROPERTIES UNITY_GROUP "{g}")')
    return "\n".join(lines) + "\n"


def read_text(path):
    """The text of the file at `path`, or None when there is none."""
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return f.read()


def expand(args):
    """The arguments with each @FILE replaced by the lines of FILE."""
    out = []
    for a in args:
        if a.startswith("@"):
            out += [line for line in (read_text(a[1:]) or "").splitlines() if line]
        else:
            out.append(a)
    return out


def main(argv):
    argv = expand(argv)
    chunk = CHUNK
    if len(argv) >= 2 and argv[0] == "--chunk":
        chunk = int(argv[1])
        argv = argv[2:]
    if len(argv) >= 1 and argv[0] == "--report":
        groups, alone = groups_of(argv[1:], chunk)
        for f, reasons in sorted(alone.items()):
            print(f"{os.path.relpath(f)}: alone: {'; '.join(reasons)}")
        print(f"{len(groups)} sources in groups, {len(alone)} alone")
        return 0
    if len(argv) >= 2 and argv[0] in ("--cmake", "--check"):
        out, sources = argv[1], argv[2:]
        groups, _ = groups_of(sources, chunk)
        text = cmake_text(groups)
        if argv[0] == "--cmake":
            old = read_text(out)
            if old != text:
                with open(out, "w") as f:
                    f.write(text)
            return 0
        old = read_text(out) or ""
        if old != text:
            print(f"{out}: the sources' file-local names changed since cmake grouped them; run cmake again")
            return 1
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
