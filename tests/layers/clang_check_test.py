#!/usr/bin/env python3
"""The clang check finds planted clang-only faults and passes sound forms.

Each planted fault compiles under g++ (so only the clang check can catch
it); the check must fail on it and pass on the same without the fault:

- a source using a vector of pairs of a type still incomplete;
- a header that is not self-contained under clang, in a small tree with a
  build that compiles its two sources as one unit, where the first source
  includes what the header lacks: the unit parses, and the check must
  still report the header.

Exits 77 (skipped) when no clang 19 is found.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "clang_check.py")
PLANTED = os.path.join(HERE, "data", "clang_only_fault.cpp")
PLANTED_TREE = os.path.join(HERE, "data", "clang_header_fault")
UNIT = "// Written like cmake/unity_groups.py's units.\n#include \"lib/first.cpp\"\n#include \"lib/second.cpp\"\n"
SOUND = """#include <string>
#include <utility>
#include <vector>
struct Item {
  int value = 0;
};
class Holder {
 public:
  size_t size() const { return m_items.size(); }
 private:
  std::vector<std::pair<std::string, Item>> m_items;
};
int main() { return static_cast<int>(Holder().size()); }
"""


def check(build, *paths):
    result = subprocess.run([sys.executable, CHECK, build, *paths], capture_output=True, text=True)
    return result.returncode, result.stdout


def gxx_accepts(*args):
    result = subprocess.run(["g++", "-std=c++23", "-fsyntax-only", *args], capture_output=True, text=True)
    return result.returncode == 0, result.stderr


def planted_tree(tmp):
    """A source tree holding the planted header and the two sources, and a
    build of it (compile_commands.json, one unit of both sources) as a
    library of the clang build."""
    lib = os.path.join(tmp, "tree", "src", "lib")
    shutil.copytree(PLANTED_TREE, lib)
    build = os.path.join(tmp, "build")
    unit = os.path.join(build, "unity", "brivel_lib", "lib_0.cpp")
    os.makedirs(os.path.dirname(unit))
    with open(unit, "w") as f:
        f.write(UNIT)
    src = os.path.join(tmp, "tree", "src")
    command = f"g++ -I{src} -O2 -Wall -std=c++23 -o src/lib/CMakeFiles/brivel_lib.dir/lib_0.cpp.o -c {unit}"
    with open(os.path.join(build, "compile_commands.json"), "w") as f:
        json.dump([{"directory": build, "command": command, "file": unit}], f)
    return build, unit, lib


def check_header_fault():
    """None when the check reports the planted header and passes its sound
    form, else what went wrong."""
    with tempfile.TemporaryDirectory() as tmp:
        build, unit, lib = planted_tree(tmp)
        holder = os.path.join(lib, "holder.h")
        for what, args in (("the unit", ["-I" + os.path.dirname(lib), unit]),
                           ("the header alone", ["-x", "c++", holder]),
                           ("the second source alone", [os.path.join(lib, "second.cpp")])):
            ok, err = gxx_accepts(*args)
            if not ok:
                return f"g++ should accept {what} of the planted tree:\n{err}"
        code, out = check(build)
        if code != 1 or f"{holder} does not compile alone under clang (it is not self-contained)" not in out:
            return f"the header that is not self-contained was not reported (exit {code}):\n{out}"
        if f"{unit} does not compile" in out:
            return f"the unit should parse, its first source includes what the header lacks:\n{out}"
        with open(holder) as f:
            sound = f.read().replace("#include <vector>\n", "#include <vector>\n\n#include \"item.h\"\n")
        with open(holder, "w") as f:
            f.write(sound)
        code, out = check(build)
        if code != 0 or "(1 unit, 2 headers;" not in out:
            return f"the self-contained form was not passed (exit {code}):\n{out}"
    return None


def main():
    build = sys.argv[1]
    gxx = subprocess.run(["g++", "-std=c++23", "-fsyntax-only", PLANTED], capture_output=True, text=True)
    if gxx.returncode != 0:
        print("the planted file should compile under g++:\n" + gxx.stderr)
        return 1
    code, out = check(build, PLANTED)
    if code == 77:
        print(out.strip())
        return 77
    if code != 1 or "does not compile under clang" not in out:
        print(f"the planted clang-only fault was not reported (exit {code}):\n{out}")
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        sound = os.path.join(tmp, "sound.cpp")
        with open(sound, "w") as f:
            f.write(SOUND)
        code, out = check(build, sound)
        if code != 0:
            print(f"a sound file was reported (exit {code}):\n{out}")
            return 1
    fault = check_header_fault()
    if fault:
        print(fault)
        return 1
    print("the clang check reports the planted faults and passes their sound forms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
