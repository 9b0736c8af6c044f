#!/usr/bin/env python3
"""The layer check: includes point down, and fallible declarations are marked.

Run over a source tree (the repository root by default); it prints one line
per fault and exits with 1 when there is any. Three rules:

1. Components. Each component under src/ (and the program under apps/) may
   include only the components it may use (COMPONENT_USES below, the layer
   table of the architecture note). Its own headers are always allowed.

2. The model's ladder. Inside src/doc, every folder stands on a rung
   (DOC_LADDER); a file may include a header of its own rung or of one
   below, never one above. Folders of one rung refer to each other
   (a character's properties carry text effects, a drawing carries its
   shape kind; a table's cells hold blocks, and a block is a paragraph or a
   table), so they share the rung instead of pretending to an order.

3. Command modules. Under src/engine/cmd/, each folder is a module. A
   module's file includes another module's header only when the header is
   listed in cmd_allow.txt beside this script: modules meet through the
   session, the model and the shared helpers in engine/cmd itself, and each
   exception is written down with its reason.

4. Errors that cannot be dropped. A declaration of a function returning
   std::expected, a Result or a CmdResult carries [[nodiscard]], so that
   a call used as a bare statement is a compile error under -Werror. Out of
   line definitions of members (Type::name) and the definitions in a .cpp of
   functions a header declares are covered by that declaration.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The layer table. A component may include itself and what is listed here.
_BELOW_DOC = {"base", "json", "unicode", "geom"}
_DOC_AND_BELOW = _BELOW_DOC | {"doc"}
_LAYOUT_AND_BELOW = _DOC_AND_BELOW | {"fonts", "proof", "image", "layout"}
COMPONENT_USES = {
    "base": set(),
    "json": {"base"},
    "unicode": {"base"},
    "geom": {"base", "json"},
    "doc": set(_BELOW_DOC),
    "fonts": set(_DOC_AND_BELOW),
    # Picture decoding: sniffing, decoders with limits, bitmaps of metafiles.
    "image": set(_DOC_AND_BELOW),
    "proof": set(_DOC_AND_BELOW),
    "docx": set(_DOC_AND_BELOW),
    # Bitmaps stored without a file format are decoded and written as PNG.
    "docbin": _DOC_AND_BELOW | {"image"},
    "formats": _DOC_AND_BELOW | {"image"},
    "layout": _DOC_AND_BELOW | {"fonts", "proof", "image"},
    # Both painters draw metafile pictures, which sit beside them.
    "render": _LAYOUT_AND_BELOW | {"metafile"},
    "pdf": _LAYOUT_AND_BELOW | {"metafile"},
    "metafile": set(_LAYOUT_AND_BELOW),
}
# The engine uses everything below it; the servers and bridges the engine
# and below; the program everything.
_ENGINE_BELOW = set(COMPONENT_USES) | {"docx"}
COMPONENT_USES["engine"] = set(_ENGINE_BELOW)
for _name in ("mcp", "control_key", "zotero"):
    COMPONENT_USES[_name] = _ENGINE_BELOW | {"engine"}
# The remote back end finds the control key through its file's naming.
COMPONENT_USES["mcp"].add("control_key")
COMPONENT_USES["apps"] = _ENGINE_BELOW | {"engine", "mcp", "control_key", "zotero"}

# Header prefixes of a component that some components above it may use
# although the component as a whole is out of their reach.
PARTIAL_USES = {
    "formats": ("docx/xml/", "docx/zip/"),
    # The binary Word reader opens its files through the compound-file reader.
    "docbin": ("docx/xml/", "docx/zip/", "docx/cfb/"),
}

# The model's ladder, from the floor up. Headers directly in src/doc (fwd.h)
# stand on the floor.
DOC_LADDER = [
    # errors, positions, story references, debug text, small leaf records
    ("core", "json"),
    # content-control records (a control's kind and the wraps around blocks)
    ("control",),
    # properties, drawings, inline objects and equations
    ("props", "graphics", "object", "math"),
    ("style",),
    ("section",),
    # paragraphs and runs
    ("text",),
    # tables and blocks: a cell holds blocks, a block is a paragraph or a table
    ("table", "block"),
    # the aggregate: the document, its lookups and walks, its JSON
    ("document",),
    # the edit primitives, written against the whole document
    ("edit",),
]
DOC_RUNG = {folder: rung for rung, folders in enumerate(DOC_LADDER) for folder in folders}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_EXT = (".h", ".cpp")


def read_allow_list(path):
    allowed = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                allowed.add(line)
    return allowed


def source_files(root, top):
    base = os.path.join(root, top)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_EXT):
                yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")


def component_of(rel):
    """'src/doc/core/x.h' → 'doc'; 'apps/brivel-cli/x.cpp' → 'apps'."""
    parts = rel.split("/")
    if parts[0] == "apps":
        return "apps"
    return parts[1] if len(parts) > 2 else None


def resolve(root, rel, target):
    """The include as a path under src/ ('doc/core/x.h'), or None for a
    header outside the tree (system and third-party headers given in
    quotes). A name starting with a component counts as that component's
    header whether or not it exists yet."""
    here = os.path.dirname(rel)
    local = os.path.normpath(os.path.join(here, target)).replace(os.sep, "/")
    if os.path.isfile(os.path.join(root, local)):
        if local.startswith("src/"):
            return local[len("src/"):]
        return "apps/" + local[len("apps/"):] if local.startswith("apps/") else None
    if os.path.isfile(os.path.join(root, "src", target)) or target.split("/")[0] in COMPONENT_USES:
        return target
    return None


def check_includes(root, allow):
    faults = []
    files = list(source_files(root, "src")) + list(source_files(root, "apps"))
    for rel in files:
        comp = component_of(rel)
        if comp is None:
            continue
        if comp not in COMPONENT_USES:
            faults.append(f"{rel}: src/{comp}/ is not in the layer table (add it to COMPONENT_USES)")
            continue
        parts = rel.split("/")
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = resolve(root, rel, m.group(1))
            if target is None:
                continue
            where = f"{rel}:{number}"
            tparts = target.split("/")
            tcomp = "apps" if tparts[0] == "apps" else tparts[0]
            if tcomp != comp:
                if tcomp not in COMPONENT_USES:
                    continue
                allowed = COMPONENT_USES[comp]
                partial = PARTIAL_USES.get(comp, ())
                if tcomp not in allowed and not target.startswith(partial):
                    faults.append(f"{where}: {comp} may not include {target} ({tcomp} is not below it)")
                continue
            if comp == "doc":
                faults += check_doc_rung(where, parts, tparts)
            elif comp == "engine":
                faults += check_cmd_module(where, parts, target, allow)
    return faults


def doc_folder(parts):
    """The model folder of a path's parts after 'doc' (None for src/doc's own files)."""
    return parts[0] if len(parts) > 1 else None


def check_doc_rung(where, parts, tparts):
    src = doc_folder(parts[2:])
    dst = doc_folder(tparts[1:])
    target = "/".join(tparts)
    rungs = []
    for folder in (src, dst):
        if folder is None:
            rungs.append(0)
        elif folder in DOC_RUNG:
            rungs.append(DOC_RUNG[folder])
        else:
            return [f"{where}: doc/{folder}/ is not on the model's ladder (add it to DOC_LADDER)"]
    if rungs[1] > rungs[0]:
        return [f"{where}: doc/{src or ''} may not include {target} (doc/{dst}/ stands above it)"]
    return []


def check_cmd_module(where, parts, target, allow):
    # parts: src engine cmd <module> ... file
    if len(parts) < 5 or parts[2] != "cmd":
        return []
    module = parts[3]
    tparts = target.split("/")
    if len(tparts) < 4 or tparts[1] != "cmd":
        return []
    other = tparts[2]
    rest = "/".join(tparts[2:])
    if other == module or rest in allow:
        return []
    return [f"{where}: command module {module} may not include {target} (another module's header "
            f"outside {os.path.basename(ALLOW_LIST)})"]


# --- [[nodiscard]] on fallible declarations

FALLIBLE = re.compile(r"(?:::)?(?:[A-Za-z_]\w*::)*(?:expected<|(?:Cmd)?Result\b)")
SPECIFIERS = re.compile(r"(?:(?:static|inline|virtual|constexpr|friend|extern)\s+)*")
NAME = re.compile(r"\s*((?:[A-Za-z_]\w*::)*(?:operator\s*\S+?|[A-Za-z_]\w*))\s*\(")


def strip_comments(text):
    """The text with comments and string literals blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("\\\n", i):
            # A macro's line continuation: white space to the reader.
            out.append(" \n")
            i += 2
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j, n)
            if j < n and text[j] == c:
                out.append(c + " " * (j - i - 1) + c)
                i = j + 1
            else:
                # Not closed on its line (a raw string): blank to the line's end.
                out.append(" " * (j - i))
                i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def skip_type(text, i):
    """The index just past the fallible type starting at i, or -1."""
    m = FALLIBLE.match(text, i)
    if not m:
        return -1
    j = m.end()
    if text[j - 1] != "<":
        # A Result alias may take arguments too.
        k = j
        while k < len(text) and text[k] in " \t":
            k += 1
        if k < len(text) and text[k] == "<":
            j = k + 1
        else:
            return j
    depth = 1
    while j < len(text) and depth:
        if text[j] == "<":
            depth += 1
        elif text[j] == ">":
            depth -= 1
        elif text[j] in ";{}":
            return -1
        j += 1
    return j if depth == 0 else -1


def fallible_declarations(text):
    """(line, name, marked, offset) for each function declared with a
    fallible return type at the start of a statement; offset is where the
    declaration's specifiers begin."""
    found = []
    clean = strip_comments(text)
    starts = [0] + [m.end() for m in re.finditer(r"[;{}]|^\s*#[^\n]*\n|\)\s*\n", clean, re.M)]
    seen = set()
    for s in starts:
        # Skip white space, access labels and template heads.
        i = s
        while True:
            m = re.compile(r"\s+|(?:public|private|protected)\s*:|template\s*<[^;{}]*?>\s*|\[\[nodiscard\]\]\s*"
                           ).match(clean, i)
            if not m or m.end() == i:
                break
            i = m.end()
        if i in seen:
            continue
        seen.add(i)
        head = clean[s:i]
        m = SPECIFIERS.match(clean, i)
        j = skip_type(clean, m.end())
        if j < 0:
            continue
        name = NAME.match(clean, j)
        if not name:
            continue
        marked = "[[nodiscard]]" in head or "[[nodiscard]]" in clean[i:j]
        line = clean.count("\n", 0, m.end()) + 1
        found.append((line, name.group(1), marked, i))
    return found


def check_nodiscard(root):
    faults = []
    files = list(source_files(root, "src")) + list(source_files(root, "apps"))
    headers_marked = set()
    per_file = {}
    for rel in files:
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            per_file[rel] = fallible_declarations(f.read())
        if rel.endswith(".h"):
            headers_marked |= {name for _, name, marked, _ in per_file[rel] if marked}
    for rel in files:
        for line, name, marked, _ in per_file[rel]:
            if marked or "::" in name:
                continue
            if rel.endswith(".cpp") and name in headers_marked:
                continue
            faults.append(f"{rel}:{line}: {name} returns an error value and lacks [[nodiscard]]")
    return faults


ALLOW_LIST = os.path.join(HERE, "cmd_allow.txt")


def main(argv):
    root = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.dirname(os.path.dirname(HERE))
    allow_path = argv[2] if len(argv) > 2 else ALLOW_LIST
    faults = check_includes(root, read_allow_list(allow_path)) + check_nodiscard(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layer fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
