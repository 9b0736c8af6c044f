#!/usr/bin/env python3
"""Checks that the tree compiles under clang as well as under g++.

The fuzz targets are built with clang (libFuzzer), while every other build
uses g++, which accepts a few things clang refuses (standard containers of
types that are still incomplete, for one). This parses every translation
unit of a configured g++ build that the clang build also compiles (the
libraries, the program and the fuzz targets) again with clang, with the same include
paths, definitions and language level, for errors only: no code is made,
so it costs a fraction of a build.

    clang_check.py BUILD_DIR            every unit of the build
    clang_check.py BUILD_DIR FILE...    these sources, with the flags of the
                                        build's first library unit

Exits 0 when every unit parses, 1 when one does not (its errors printed),
77 when no clang is found (ctest counts that as skipped).
"""
import json
import os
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

# Flags that make code or name g++-only options: the check only parses.
def keep(flag):
    if flag.startswith(("-g", "-O", "-W", "-fdiagnostics")):
        return False
    return flag not in ("-c", "-ffp-contract=off", "-fno-fast-math")


def clang_command(clang, entry, source=None):
    args = entry.get("arguments") or shlex.split(entry["command"])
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
    out += ["-fsyntax-only", "-w", source or entry["file"]]
    return out


# What the clang (fuzz) build compiles: the libraries, the program and the
# fuzz targets. Tests and benchmarks are built with g++ only.
CLANG_BUILT = ("src/", "apps/", "fuzz/")


def clang_built(entry):
    args = entry.get("arguments") or shlex.split(entry["command"])
    output = args[args.index("-o") + 1] if "-o" in args else ""
    return output.startswith(CLANG_BUILT)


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


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    clang = find_clang()
    if not clang:
        print("clang_check: skipped: no clang 19 or later on this machine "
              "(scripts/deps installs clang-19)")
        return SKIP
    build = sys.argv[1]
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    if len(sys.argv) > 2:
        library = next(e for e in entries if "/unity/brivel_" in e["file"] or "/src/" in e["file"])
        jobs = [(path, clang_command(clang, library, os.path.abspath(path)), library["directory"])
                for path in sys.argv[2:]]
    else:
        jobs = [(e["file"], clang_command(clang, e), e["directory"]) for e in entries if clang_built(e)]

    def run(job):
        path, cmd, cwd = job
        result = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
        return path, result.returncode, result.stderr

    start = time.monotonic()
    failed = []
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for path, code, err in pool.map(run, jobs):
            if code != 0:
                failed.append(path)
                lines = err.splitlines()
                shown = "\n".join(lines[:MAX_ERROR_LINES])
                more = f"\n… {len(lines) - MAX_ERROR_LINES} more lines" if len(lines) > MAX_ERROR_LINES else ""
                print(f"clang_check: {path} does not compile under clang:\n{shown}{more}")
    took = time.monotonic() - start
    print(f"clang_check: {len(jobs) - len(failed)} of {len(jobs)} units parse under "
          f"{os.path.basename(clang)} ({took:.0f} s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
