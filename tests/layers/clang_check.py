#!/usr/bin/env python3
"""Checks that the tree compiles under clang as well as under g++.

The fuzz targets are built with clang (libFuzzer), while every other build
uses g++, which accepts a few things clang refuses (standard containers of
types that are still incomplete, for one). This parses again with clang,
with the same include paths, definitions and language level, for errors
only (no code is made, so it costs a fraction of a build):

- every translation unit of a configured g++ build that the clang build
  also compiles (the libraries, the program and the fuzz targets): the
  unity units, as both builds compile them;
- every header of those sources alone (under src/, and beside the
  program's and the fuzz targets' sources), with the flags of its folder's
  library. In a unit, a header that is not self-contained is hidden by
  whatever the sources before it included, and the grouping changes
  whenever a source is added or removed. g++ often accepts such a header
  even alone: it instantiates a template's code only where the template is
  used, while clang already instantiates, where a template is defined,
  what its code that does not depend on the template's parameters uses
  (the destructor of a local vector of a type only declared, say).

    clang_check.py BUILD_DIR [--jobs N]     the whole tree of the build
    clang_check.py BUILD_DIR FILE...        these sources or headers alone,
                                            with the flags of the build's
                                            first library unit

Exits 0 when everything parses, 1 when something does not (its errors
printed), 77 when no clang is found (ctest counts that as skipped).
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

CLANG_NAMES = ("clang++-19", "clang++")
SKIP = 77
# The first errors of a unit tell what is wrong; the rest are consequences.
MAX_ERROR_LINES = 40
HEADER_SUFFIXES = (".h", ".hpp")
UNIT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


# Flags that make code or name g++-only options: the check only parses.
def keep(flag):
    if flag.startswith(("-g", "-O", "-W", "-fdiagnostics")):
        return False
    return flag not in ("-c", "-ffp-contract=off", "-fno-fast-math")


def arguments(entry):
    return entry.get("arguments") or shlex.split(entry["command"])


def clang_command(clang, entry, source=None):
    """The clang command that parses `source` (default: the entry's own
    file) with the entry's flags; a header is parsed as C++."""
    args = arguments(entry)
    out = [clang]
    skip_next = False
    for arg in args[1:]:
        if skip_next:
            skip_next = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip_next = True
            continue
        if arg == entry["file"] or (not arg.startswith("-") and arg.endswith((".cpp", ".cc"))):
            continue
        if keep(arg):
            out.append(arg)
    source = source or entry["file"]
    out += ["-fsyntax-only", "-w"]
    if source.endswith(HEADER_SUFFIXES):
        out += ["-x", "c++"]
    return out + [source]


# What the clang (fuzz) build compiles: the libraries, the program and the
# fuzz targets. Tests and benchmarks are built with g++ only.
CLANG_BUILT = ("src/", "apps/", "fuzz/")


def clang_built(entry):
    args = arguments(entry)
    output = args[args.index("-o") + 1] if "-o" in args else ""
    return output.startswith(CLANG_BUILT)


def include_dirs(entry):
    args = arguments(entry)
    dirs = []
    for i, arg in enumerate(args):
        if arg in ("-I", "-isystem") and i + 1 < len(args):
            dirs.append(args[i + 1])
        elif arg.startswith("-I") and len(arg) > 2:
            dirs.append(arg[2:])
    return [d if os.path.isabs(d) else os.path.join(entry["directory"], d) for d in dirs]


def sources_of(entry, build):
    """The sources an entry compiles, each with the include folder it lies
    in (None when in none): those a unity unit of the build includes, else
    the entry's own file."""
    unit = entry["file"]
    dirs = include_dirs(entry)
    if not os.path.abspath(unit).startswith(os.path.join(os.path.abspath(build), "unity") + os.sep):
        path = os.path.normpath(os.path.abspath(unit))
        return [(path, next((os.path.normpath(d) for d in dirs
                             if path.startswith(os.path.normpath(d) + os.sep)), None))]
    with open(unit) as f:
        names = UNIT_INCLUDE.findall(f.read())
    sources = []
    for name in names:
        root = next((d for d in dirs if os.path.isfile(os.path.join(d, name))), None)
        if root is None:
            raise SystemExit(f"clang_check: {unit} includes {name}, found in none of its include folders")
        sources.append((os.path.normpath(os.path.join(root, name)), os.path.normpath(root)))
    return sources


def tree_jobs(clang, build, entries):
    """(what, path, command, folder) for every unit the clang build compiles
    and every header of its sources alone: those under the libraries' root
    (src/) and those beside the program's and fuzz targets' sources."""
    units, by_folder = [], {}
    src_root = None
    for entry in entries:
        if not clang_built(entry):
            continue
        units.append(("unit", entry["file"], clang_command(clang, entry), entry["directory"]))
        library = arguments(entry)[arguments(entry).index("-o") + 1].startswith("src/")
        for source, root in sources_of(entry, build):
            if library and root and src_root is None:
                src_root = root
            by_folder.setdefault(os.path.dirname(source), entry)
    folders = []
    if src_root:
        folders += [(folder, files) for folder, _, files in sorted(os.walk(src_root))]
    folders += [(folder, os.listdir(folder)) for folder in sorted(by_folder)
                if not src_root or not folder.startswith(src_root + os.sep)]
    headers = []
    for folder, files in folders:
        for name in sorted(files):
            if not name.endswith(HEADER_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            # A header takes the flags of the nearest folder up that holds a
            # source, else of a folder below (a component's fwd.h): its
            # library's include paths and definitions.
            up = folder
            while up not in by_folder and src_root and len(up) > len(src_root):
                up = os.path.dirname(up)
            entry = by_folder.get(up) or next(
                (e for f, e in sorted(by_folder.items()) if f.startswith(folder + os.sep)), None)
            if entry is None:
                print(f"clang_check: no source near {path} to take the flags from")
                continue
            headers.append(("header", path, clang_command(clang, entry, path), entry["directory"]))
    # The units first: they take longest.
    return units + headers


def find_clang():
    for name in CLANG_NAMES:
        path = shutil.which(name)
        if path:
            version = subprocess.run([path, "--version"], capture_output=True, text=True).stdout
            # Older clang lacks std::expected over libstdc++ 12.
            first = version.splitlines()[0] if version else ""
            digits = [w for w in first.replace("-", " ").split() if w[:1].isdigit()]
            if digits and int(digits[0].split(".")[0]) >= 19:
                return path
    return None


WHAT = {
    "unit": "does not compile under clang",
    "header": "does not compile alone under clang (it is not self-contained)",
    "file": "does not compile under clang",
}


def main():
    args = sys.argv[1:]
    jobs_wanted = os.cpu_count() or 2
    if "--jobs" in args:
        i = args.index("--jobs")
        jobs_wanted = max(1, int(args[i + 1]))
        del args[i:i + 2]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    clang = find_clang()
    if not clang:
        print("clang_check: skipped: no clang 19 or later on this machine "
              "(scripts/deps installs clang-19)")
        return SKIP
    build = args[0]
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    if len(args) > 1:
        library = next(e for e in entries if "/unity/brivel_" in e["file"] or "/src/" in e["file"])
        jobs = [("file", path, clang_command(clang, library, os.path.abspath(path)), library["directory"])
                for path in args[1:]]
    else:
        jobs = tree_jobs(clang, build, entries)

    def run(job):
        what, path, cmd, cwd = job
        result = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
        return what, path, result.returncode, result.stderr

    start = time.monotonic()
    failed = []
    with ThreadPoolExecutor(max_workers=jobs_wanted) as pool:
        for what, path, code, err in pool.map(run, jobs):
            if code != 0:
                failed.append(path)
                lines = err.splitlines()
                shown = "\n".join(lines[:MAX_ERROR_LINES])
                more = f"\n… {len(lines) - MAX_ERROR_LINES} more lines" if len(lines) > MAX_ERROR_LINES else ""
                print(f"clang_check: {path} {WHAT[what]}:\n{shown}{more}")
    took = time.monotonic() - start
    counts = {what: sum(1 for job in jobs if job[0] == what) for what in WHAT}
    kinds = ", ".join(f"{n} {what}" + ("s" if n != 1 else "") for what, n in counts.items() if n)
    print(f"clang_check: {len(jobs) - len(failed)} of {len(jobs)} parse under "
          f"{os.path.basename(clang)} ({kinds}; {jobs_wanted} jobs, {took:.0f} s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
