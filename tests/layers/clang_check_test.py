#!/usr/bin/env python3
"""The clang check finds a planted clang-only fault and passes a sound file.

The planted file compiles under g++ (so only the clang check can catch it);
the check must fail on it and pass on a file without the fault.
Exits 77 (skipped) when no clang 19 is found.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "clang_check.py")
PLANTED = os.path.join(HERE, "data", "clang_only_fault.cpp")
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


def check(build, path):
    result = subprocess.run([sys.executable, CHECK, build, path], capture_output=True, text=True)
    return result.returncode, result.stdout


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
    print("the clang check reports the planted fault and passes the sound file")
    return 0


if __name__ == "__main__":
    sys.exit(main())
