#!/usr/bin/env python3
"""Unity groups for a library's sources: which sources compile together.

The sources of one folder compile as a few units (chunks of about CHUNK
sources), which parses the headers they share once instead of once per
file. Two sources that would not mean the same thing in one unit go into
different units of their folder:

- two sources that declare the same file-local name (in an anonymous
  namespace, or `static` at namespace scope): in one unit the two would
  clash, or worse, two functions of one name would silently become
  overloads of each other;
- two sources with different `using namespace` directives at namespace
  scope, which reach the sources after them.

Some sources compile alone:

- a source that leaves a macro defined without `#undef`, which would reach
  the sources after it;
- a source with a line "// This source compiles alone: <why>", for what
  this script cannot see (two headers it includes with another source of
  its folder that cannot be included together, say).

Usage (each may start with --chunk N, the largest group, default 10, and
--roots DIR:DIR..., the include folders sources are included from):
  unity_groups.py --cmake OUT SOURCE...   writes the units of OUT's target
                                          (named by OUT, TARGET.cmake) in the
                                          folder TARGET beside it, and OUT, a
                                          CMake file that compiles the grouped
                                          sources through them
  unity_groups.py --check OUT SOURCE...   exits 1 when the sources no longer
                                          give the groups written in OUT
                                          (run cmake again)
  unity_groups.py --report SOURCE...      prints what keeps each source alone
  unity_groups.py --batch MODE LIST      runs MODE (--cmake or --check) for
                                          every target of LIST in one run: a
                                          line a target, CHUNK, OUT and its
                                          sources' list FILE, tab-separated
                                          (configuring starts Python once,
                                          not once per library)
A SOURCE of the form @FILE stands for the sources listed in FILE, one a line.
"""

import collections
import os
import re
import sys

CHUNK = 10
SMALL_FOLDER = 3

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


def add_name(names, scope, declared):
    """Records a declaration in the named namespace `scope`: a plain name, or
    (name, entity) of a using-declaration."""
    name, what = declared if isinstance(declared, tuple) else (declared, "own")
    if names.get((scope, name), what) != what:
        what = "own"
    names[(scope, name)] = what


def scope_of(stack):
    """The named namespaces around a point, outermost first."""
    return tuple(part for kind, name in stack if kind == "ns" for part in name.split("::") if part)


def related(a, b):
    """Whether a name declared in scope `a` can meet one of scope `b`: the
    same namespace (one unit would hold both), or one inside the other (an
    unqualified use in the inner one would find the outer one's)."""
    return a[:len(b)] == b or b[:len(a)] == a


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
        at_namespace_scope = all(kind in ("ns", "anon") for kind, _ in stack)
        if c == "{":
            st = "".join(statement).strip()
            kind, ns_name = "other", ""
            if at_namespace_scope:
                m = re.search(r"(?:^|\s)(inline\s+)?namespace\s*([\w:]*)\s*$", st)
                if m:
                    kind = "ns" if m.group(2) else "anon"
                    ns_name = m.group(2)
                elif re.search(r'extern\s*"C"\s*$', st):
                    kind, ns_name = "ns", ""
                else:
                    local = any(k == "anon" for k, _ in stack) or re.match(r"(?:\[\[.*?\]\]\s*)?static\b", st)
                    name = declared_name(st)
                    if local and name:
                        add_name(names, scope_of(stack), name)
            stack.append((kind, ns_name if kind == "ns" else ""))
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
                elif any(k == "anon" for k, _ in stack) or re.match(r"(?:\[\[.*?\]\]\s*)?static\b", st):
                    name = declared_name(st)
                    if name:
                        add_name(names, scope_of(stack), name)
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
    root = os.path.commonpath(list(by_folder)) if by_folder else ""
    # A folder of one or two sources would compile them as units of their
    # own, parsing the library's headers once per source: its sources join
    # the folder above (deepest folders first, so a chain of small folders
    # gathers where there are enough sources to share a unit).
    for folder in sorted(by_folder, key=lambda f: -f.count(os.sep)):
        files = by_folder.get(folder)
        if files and len(files) < SMALL_FOLDER and folder != root:
            del by_folder[folder]
            by_folder[os.path.dirname(folder)].extend(files)
    alone = {}
    groups = {}
    for folder, files in sorted(by_folder.items()):
        files.sort()
        scanned = {f: scan(f) for f in files}
        where = collections.defaultdict(list)
        for f, (names, leaks, _) in scanned.items():
            if leaks:
                alone[f] = leaks
            for (scope, name), what in names.items():
                where[name].append((f, scope, what))
        # Two sources clash on a name both declare in related namespaces,
        # unless each brings in the same entity with a using-declaration.
        apart = collections.defaultdict(set)
        for name, decls in where.items():
            for f, f_scope, f_what in decls:
                for g, g_scope, g_what in decls:
                    if g == f or f in alone or g in alone or not related(f_scope, g_scope):
                        continue
                    if f_what == g_what != "own":
                        continue
                    apart[f].add((g, name))
        # Sources whose using-directives at namespace scope differ never
        # share a unit either: a directive reaches every source after it.
        candidates = [f for f in files if f not in alone]
        for f in candidates:
            for g in candidates:
                if g != f and scanned[f][2] != scanned[g][2]:
                    apart[f].add((g, "a different 'using namespace'"))
        # Sources go, in order, into the first unit that has room and none
        # they must stay apart from; as few units as chunks of `chunk` need,
        # more only where sources must stay apart.
        units = []
        size = 0
        if candidates:
            count = (len(candidates) + chunk - 1) // chunk
            size = (len(candidates) + count - 1) // count
        for f in candidates:
            kept_from = {g for g, _ in apart[f]}
            for unit in units:
                if len(unit) < size and not kept_from.intersection(unit):
                    unit.append(f)
                    break
            else:
                units.append([f])
        # The folder's path below the library's own names the group, so that
        # two folders of one library never share a unit (small folders
        # aside, which joined their parent above).
        label = re.sub(r"\W", "_", os.path.relpath(folder, root)) if folder != root else "root"
        k = 0
        for unit in units:
            if len(unit) < 2:
                f = unit[0]
                reasons = sorted({f"{why} ({os.path.basename(g)})" if why.startswith("a different")
                                  else f"'{why}' also declared in {os.path.basename(g)}" for g, why in apart[f]})
                if reasons:
                    alone[f] = reasons
                continue
            for f in unit:
                groups[f] = f"{label}_{k}"
            k += 1
    return groups, alone


def include_spelling(source, unity_dir, roots):
    """How a unit in `unity_dir` includes `source`: by its path below the
    include root that holds it when no other root has that path, so that a
    unit's text is the same in every checkout (and the compiler cache can
    share its result); else by its path relative to the unit."""
    for root in roots:
        rel = os.path.relpath(source, root)
        if rel.startswith(".."):
            continue
        if not any(os.path.exists(os.path.join(other, rel)) for other in roots if other != root):
            return rel.replace(os.sep, "/")
    return os.path.relpath(source, unity_dir).replace(os.sep, "/")


def units_of(groups, out, roots):
    """{unit source path: its text} for the groups, the units living in the
    folder named after `out` (without .cmake)."""
    unity_dir = out[:-len(".cmake")] if out.endswith(".cmake") else out + ".d"
    members = collections.defaultdict(list)
    for f, g in groups.items():
        members[g].append(f)
    units = {}
    for g, fs in sorted(members.items()):
        lines = ["// Written by cmake/unity_groups.py: sources compiled as one unit."]
        lines += [f'#include "{include_spelling(f, unity_dir, roots)}"' for f in sorted(fs)]
        units[os.path.join(unity_dir, g + ".cpp")] = "\n".join(lines) + "\n"
    return unity_dir, units


def cmake_text(groups, out, target, roots):
    """The CMake file that compiles the grouped sources through their units."""
    _, units = units_of(groups, out, roots)
    lines = ["# Written by cmake/unity_groups.py: the sources compiled in units, and the units."]
    for f in sorted(groups):
        lines.append(f'set_source_files_properties("{f}" TARGET_DIRECTORY {target} PROPERTIES HEADER_FILE_ONLY ON)')
    for unit in sorted(units):
        lines.append(f'target_sources({target} PRIVATE "{unit}")')
    return "\n".join(lines) + "\n"


def write_if_changed(path, text):
    if read_text(path) != text:
        with open(path, "w") as f:
            f.write(text)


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


def batch(mode, listing, roots):
    """Runs `mode` for each target of the file `listing`; 1 when any fails."""
    failed = 0
    for line in (read_text(listing) or "").splitlines():
        if not line.strip():
            continue
        chunk, out, sources = line.split("\t")
        args = ["--chunk", chunk, "--roots", os.pathsep.join(roots), mode, out, "@" + sources]
        failed |= main(args)
    return 1 if failed else 0


def main(argv):
    head = argv[2:] if len(argv) >= 2 and argv[0] == "--roots" else argv
    if head and head[0] == "--batch":
        roots = [os.path.abspath(r) for r in argv[1].split(os.pathsep) if r] if head is not argv else []
        if len(head) == 3 and head[1] in ("--cmake", "--check"):
            return batch(head[1], head[2], roots)
        print(__doc__)
        return 2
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
    roots = []
    if len(argv) >= 2 and argv[0] == "--roots":
        roots = [os.path.abspath(r) for r in argv[1].split(os.pathsep) if r]
        argv = argv[2:]
    if len(argv) >= 2 and argv[0] in ("--cmake", "--check"):
        out, sources = argv[1], argv[2:]
        target = os.path.basename(out)[:-len(".cmake")] if out.endswith(".cmake") else os.path.basename(out)
        groups, _ = groups_of(sources, chunk)
        text = cmake_text(groups, out, target, roots)
        if argv[0] == "--cmake":
            unity_dir, units = units_of(groups, out, roots)
            os.makedirs(unity_dir, exist_ok=True)
            for unit, unit_text in units.items():
                write_if_changed(unit, unit_text)
            for name in os.listdir(unity_dir):
                if os.path.join(unity_dir, name) not in units:
                    os.remove(os.path.join(unity_dir, name))
            write_if_changed(out, text)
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
