#!/usr/bin/env python3
"""Plants sources in a small tree and checks which ones cmake/unity_groups.py
lets compile together and which it keeps alone."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "cmake", "unity_groups.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
import unity_groups  # noqa: E402


def plant(root, files):
    paths = []
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        paths.append(path)
    return paths


class UnityGroups(unittest.TestCase):
    def grouped(self, files):
        with tempfile.TemporaryDirectory() as root:
            paths = plant(root, files)
            groups, alone = unity_groups.groups_of(paths)
            rel = lambda p: os.path.relpath(p, root)  # noqa: E731
            return ({rel(f): g for f, g in groups.items()}, {rel(f): r for f, r in alone.items()})

    def test_which_sources_share_a_unit(self):
        # (case, sources, pairs that must be in different units, pairs that
        # must share one, sources that compile alone: a source left without
        # a unit it may share does too).
        cases = [
            ("functions of one name in anonymous namespaces would become overloads",
             {"m/a.cpp": "namespace x { namespace { int helper(int v) { return v; } } }\n",
              "m/b.cpp": "namespace x {\nnamespace {\nlong helper(long v) { return v; }\n}  // namespace\n}\n",
              "m/c.cpp": "namespace x { int c(); }\n"},
             [("m/a.cpp", "m/b.cpp")], [("m/a.cpp", "m/c.cpp")], {"m/b.cpp"}),
            ("static functions at namespace scope",
             {"m/a.cpp": "static int twice(int v) { return 2 * v; }\n",
              "m/b.cpp": "namespace y { static double twice(double v) { return v + v; } }\n"},
             [("m/a.cpp", "m/b.cpp")], [], {"m/a.cpp", "m/b.cpp"}),
            ("constants and types of one name",
             {"m/a.cpp": "namespace {\nconstexpr double TOLERANCE = 1e-6;\nstruct Placed { int x; };\n}\n",
              "m/b.cpp": "namespace {\nconstexpr float TOLERANCE = 0.5f;\n}\n",
              "m/c.cpp": "namespace {\nclass Placed {};\n}\n"},
             [("m/a.cpp", "m/b.cpp"), ("m/a.cpp", "m/c.cpp")], [("m/b.cpp", "m/c.cpp")], {"m/a.cpp"}),
            ("a macro left defined reaches the next source; one undefined does not",
             {"m/a.cpp": "#define CHECK(x) (x)\nint f() { return CHECK(1); }\n",
              "m/b.cpp": "#define LOCAL 1\nint g() { return LOCAL; }\n#undef LOCAL\n",
              "m/c.cpp": "int c();\n"},
             [], [("m/b.cpp", "m/c.cpp")], {"m/a.cpp"}),
            ("the same using-declaration in two sources is no clash",
             {"m/a.cpp": "namespace {\nusing json::FIELD_DEFAULT;\n}\n",
              "m/b.cpp": "namespace {\nusing json::FIELD_DEFAULT;\n}\n"},
             [], [("m/a.cpp", "m/b.cpp")], set()),
            ("a using-declaration beside another declaration of its name",
             {"m/a.cpp": "namespace {\nusing test::line;\n}\n",
              "m/b.cpp": "namespace {\nint line(int v) { return v; }\n}\n",
              "m/c.cpp": "namespace {\nusing other::line;\n}\n"},
             [("m/a.cpp", "m/b.cpp"), ("m/a.cpp", "m/c.cpp"), ("m/b.cpp", "m/c.cpp")], [],
             {"m/a.cpp", "m/b.cpp", "m/c.cpp"}),
            ("a source that says it compiles alone",
             {"m/a.cpp": "// This source compiles alone: two of its headers clash with b's.\nint a();\n",
              "m/b.cpp": "int b();\n", "m/c.cpp": "int c();\n"},
             [], [("m/b.cpp", "m/c.cpp")], {"m/a.cpp"}),
            ("names in comments, strings and function bodies are not declarations",
             {"m/a.cpp": "namespace {\n// int helper(int);\nconst char* TEXT = \"static int helper(int);\";\n"
                         "int body() { static int helper = 0; return helper; }\n}\n",
              "m/b.cpp": "namespace { int helper(int v) { return v; } }\n"},
             [], [("m/a.cpp", "m/b.cpp")], set()),
            ("a macro's use is no declaration",
             {"m/a.cpp": "namespace {\nTEST(Suite, One) { EXPECT_EQ(1, 1); }\n}\n",
              "m/b.cpp": "namespace {\nTEST(Suite, Two) { EXPECT_EQ(2, 2); }\n}\n"},
             [], [("m/a.cpp", "m/b.cpp")], set()),
            ("names are compared only within a folder, and folders never share a unit",
             {"m/a.cpp": "namespace { int helper(int v) { return v; } }\n",
              "n/a.cpp": "namespace { int helper(long v) { return v; } }\n",
              "m/b.cpp": "int mb();\n", "n/b.cpp": "int nb();\n",
              "m/c.cpp": "int mc();\n", "n/c.cpp": "int nc();\n"},
             [("m/a.cpp", "n/a.cpp"), ("m/b.cpp", "n/b.cpp")], [("m/a.cpp", "m/b.cpp"), ("n/a.cpp", "n/b.cpp")],
             set()),
            ("a folder of one or two sources joins the folder above, its names compared there",
             {"m/a.cpp": "namespace { int helper(int v) { return v; } }\n",
              "m/b.cpp": "int mb();\n", "m/c.cpp": "int mc();\n",
              "m/n/a.cpp": "namespace { int helper(long v) { return v; } }\n",
              "m/n/b.cpp": "int nb();\n",
              "p/a.cpp": "int pa();\n", "p/b.cpp": "int pb();\n", "p/c.cpp": "int pc();\n"},
             [("m/a.cpp", "m/n/a.cpp"), ("m/b.cpp", "p/b.cpp")], [("m/b.cpp", "m/n/b.cpp")],
             {"m/n/a.cpp"}),
            ("one name in sibling namespaces meets nothing; in an enclosing one it does",
             {"m/a.cpp": "namespace math::array_test { namespace { constexpr float EPS = 1e-3f; } }\n",
              "m/b.cpp": "namespace math::number_test {\nnamespace {\nconstexpr float EPS = 1e-3f;\n}\n}\n",
              "m/c.cpp": "namespace math { namespace { constexpr double EPS = 1e-6; } }\n",
              "m/d.cpp": "namespace other { int d(); }\n"},
             [("m/a.cpp", "m/c.cpp"), ("m/b.cpp", "m/c.cpp")], [("m/a.cpp", "m/b.cpp")], {"m/c.cpp"}),
            ("members of a file-local class are not file-level names",
             {"m/a.cpp": "namespace { struct A { int size() const; }; int A::size() const { return 0; } }\n",
              "m/b.cpp": "namespace { struct B { int size() const { return 1; } }; }\n"},
             [], [("m/a.cpp", "m/b.cpp")], set()),
            ("sources with different using-directives at namespace scope; one in a function does not count",
             {"m/a.cpp": "namespace z {\nusing namespace helpers;\nint a() { return 0; }\n}\n",
              "m/b.cpp": "namespace z {\nusing   namespace helpers;\nint b() { return 0; }\n}\n",
              "m/c.cpp": "void c() { using namespace std; }\n",
              "m/d.cpp": "int d() { return 0; }\n"},
             [("m/a.cpp", "m/c.cpp"), ("m/b.cpp", "m/d.cpp")], [("m/a.cpp", "m/b.cpp"), ("m/c.cpp", "m/d.cpp")],
             set()),
        ]
        for label, files, apart, together, alone_expected in cases:
            with self.subTest(label):
                groups, alone = self.grouped(files)
                self.assertEqual(set(alone), alone_expected)
                for a, b in apart:
                    self.assertTrue(a not in groups or b not in groups or groups[a] != groups[b], (a, b))
                for a, b in together:
                    self.assertIn(a, groups)
                    self.assertEqual(groups[a], groups.get(b), (a, b))

    def test_a_clash_costs_a_unit_not_a_source(self):
        # Twelve sources (two units of six) of which two share a name: they go
        # into different units, nobody compiles alone.
        files = {f"m/s{i:02}.cpp": f"namespace {{ int f{i}() {{ return {i}; }} }}\n" for i in range(12)}
        files["m/s00.cpp"] = files["m/s01.cpp"] = "namespace { int same() { return 0; } }\n"
        groups, alone = self.grouped(files)
        self.assertEqual(alone, {})
        self.assertNotEqual(groups["m/s00.cpp"], groups["m/s01.cpp"])
        self.assertEqual(len(set(groups.values())), 2)

    def test_groups_are_per_folder_and_chunked(self):
        files = {f"m/s{i:02}.cpp": f"namespace {{ int f{i}() {{ return {i}; }} }}\n" for i in range(23)}
        files["n/t.cpp"] = "int t() { return 0; }\n"
        files["n/u.cpp"] = "int u() { return 0; }\n"
        groups, alone = self.grouped(files)
        self.assertEqual(alone, {})
        m_groups = {g for f, g in groups.items() if f.startswith("m/")}
        n_groups = {g for f, g in groups.items() if f.startswith("n/")}
        self.assertEqual(len(m_groups), 3)  # 23 sources in chunks of at most 10
        self.assertEqual(len(n_groups), 1)
        self.assertFalse(m_groups & n_groups)

    def test_check_sees_a_clash_added_after_configuring(self):
        with tempfile.TemporaryDirectory() as root:
            paths = plant(root, {"m/a.cpp": "namespace { int one() { return 1; } }\n",
                                 "m/b.cpp": "namespace { int two() { return 2; } }\n"})
            out = os.path.join(root, "groups.cmake")
            run = lambda mode: subprocess.run([sys.executable, SCRIPT, "--roots", root, mode, out, *paths],  # noqa: E731
                                              capture_output=True, text=True)
            self.assertEqual(run("--cmake").returncode, 0)
            with open(out) as f:
                self.assertIn("HEADER_FILE_ONLY", f.read())
            # The unit includes its sources by their path below the root.
            with open(os.path.join(root, "groups", "root_0.cpp")) as f:
                self.assertEqual(f.read().splitlines()[1:], ['#include "m/a.cpp"', '#include "m/b.cpp"'])
            self.assertEqual(run("--check").returncode, 0)
            with open(paths[1], "a") as f:
                f.write("namespace { int one(long v) { return v; } }\n")
            result = run("--check")
            self.assertEqual(result.returncode, 1)
            self.assertIn("run cmake again", result.stdout)

    def test_one_run_makes_and_checks_every_target(self):
        # Configuring lists every target's sources and runs the script once.
        with tempfile.TemporaryDirectory() as root:
            sources = {"lib": {"lib/a.cpp": "namespace { int one() { return 1; } }\n",
                               "lib/b.cpp": "namespace { int two() { return 2; } }\n"},
                       "app": {"app/c.cpp": "static int three() { return 3; }\n",
                               "app/d.cpp": "static int four() { return 4; }\n"}}
            lines = []
            for target, files in sources.items():
                paths = plant(root, files)
                listing = os.path.join(root, target + ".sources")
                with open(listing, "w") as f:
                    f.write("\n".join(paths) + "\n")
                lines.append("\t".join(["10", os.path.join(root, "build", target + ".cmake"), listing]))
            os.makedirs(os.path.join(root, "build"))
            requests = os.path.join(root, "build", "requests.txt")
            with open(requests, "w") as f:
                f.write("\n".join(lines) + "\n")
            run = lambda mode: subprocess.run([sys.executable, SCRIPT, "--roots", root, "--batch", mode, requests],  # noqa: E731
                                              capture_output=True, text=True)
            self.assertEqual(run("--cmake").returncode, 0)
            for target in sources:
                with open(os.path.join(root, "build", target + ".cmake")) as f:
                    self.assertIn(f"TARGET_DIRECTORY {target} PROPERTIES HEADER_FILE_ONLY ON", f.read())
                self.assertTrue(os.path.exists(os.path.join(root, "build", target, "root_0.cpp")))
            self.assertEqual(run("--check").returncode, 0)
            with open(os.path.join(root, "app/d.cpp"), "a") as f:
                f.write("static int three(long v) { return v; }\n")
            result = run("--check")
            self.assertEqual(result.returncode, 1)
            self.assertIn("app.cmake", result.stdout)
            self.assertNotIn("lib.cmake", result.stdout)


if __name__ == "__main__":
    unittest.main()
