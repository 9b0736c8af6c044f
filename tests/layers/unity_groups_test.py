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

    def test_what_keeps_a_source_alone(self):
        # (case, sources, sources expected alone). Of two sources that share
        # a name the first goes alone; the filler source keeps a group of at
        # least two together.
        filler = "namespace a { int filler_only() { return 0; } }\n"
        cases = [
            ("functions of one name in anonymous namespaces become overloads",
             {"m/a.cpp": "namespace x { namespace { int helper(int v) { return v; } } }\n",
              "m/b.cpp": "namespace x {\nnamespace {\nlong helper(long v) { return v; }\n}  // namespace\n}\n",
              "m/c.cpp": filler},
             {"m/a.cpp"}),
            ("static functions at namespace scope",
             {"m/a.cpp": "static int twice(int v) { return 2 * v; }\n",
              "m/b.cpp": "namespace y { static double twice(double v) { return v + v; } }\n",
              "m/c.cpp": filler},
             {"m/a.cpp"}),
            ("constants and types of one name",
             {"m/a.cpp": "namespace {\nconstexpr double TOLERANCE = 1e-6;\nstruct Placed { int x; };\n}\n",
              "m/b.cpp": "namespace {\nconstexpr float TOLERANCE = 0.5f;\n}\n",
              "m/c.cpp": "namespace {\nclass Placed {};\n}\n"},
             {"m/a.cpp"}),

            ("a macro left defined reaches the next source; one undefined does not",
             {"m/a.cpp": "#define CHECK(x) (x)\nint f() { return CHECK(1); }\n",
              "m/b.cpp": "#define LOCAL 1\nint g() { return LOCAL; }\n#undef LOCAL\n",
              "m/c.cpp": filler},
             {"m/a.cpp"}),
            ("the same using-declaration in two sources is no clash",
             {"m/a.cpp": "namespace {\nusing json::FIELD_DEFAULT;\n}\n",
              "m/b.cpp": "namespace {\nusing json::FIELD_DEFAULT;\n}\n"},
             set()),
            ("a using-declaration beside another declaration of its name",
             {"m/a.cpp": "namespace {\nusing test::line;\n}\n",
              "m/b.cpp": "namespace {\nint line(int v) { return v; }\n}\n",
              "m/c.cpp": "namespace {\nusing other::line;\n}\n",
              "m/d.cpp": filler},
             {"m/a.cpp", "m/b.cpp"}),
            ("a source that says it compiles alone",
             {"m/a.cpp": "// This source compiles alone: two of its headers clash with b's.\nint a();\n",
              "m/b.cpp": filler, "m/c.cpp": filler.replace("filler_only", "other")},
             {"m/a.cpp"}),
            ("names in comments, strings and function bodies are not declarations",
             {"m/a.cpp": "namespace {\n// int helper(int);\nconst char* TEXT = \"static int helper(int);\";\n"
                         "int body() { static int helper = 0; return helper; }\n}\n",
              "m/b.cpp": "namespace { int helper(int v) { return v; } }\n"},
             set()),
            ("names are compared only within a folder",
             {"m/a.cpp": "namespace { int helper(int v) { return v; } }\n",
              "n/a.cpp": "namespace { int helper(long v) { return v; } }\n",
              "m/b.cpp": filler, "n/b.cpp": filler},
             set()),
            ("a macro's use is no declaration",
             {"m/a.cpp": "namespace {\nTEST(Suite, One) { EXPECT_EQ(1, 1); }\n}\n",
              "m/b.cpp": "namespace {\nTEST(Suite, Two) { EXPECT_EQ(2, 2); }\n}\n"},
             set()),
            ("members of a file-local class are not file-level names",
             {"m/a.cpp": "namespace { struct A { int size() const; }; int A::size() const { return 0; } }\n",
              "m/b.cpp": "namespace { struct B { int size() const { return 1; } }; }\n"},
             set()),
        ]
        for label, files, expected in cases:
            with self.subTest(label):
                groups, alone = self.grouped(files)
                self.assertEqual(set(alone), expected)
                self.assertEqual(set(groups), set(files) - expected)

    def test_only_sources_with_the_same_directives_share_a_unit(self):
        # A using-directive at namespace scope reaches the sources after it;
        # one inside a function does not count.
        groups, alone = self.grouped({
            "m/a.cpp": "namespace z {\nusing namespace helpers;\nint a() { return 0; }\n}\n",
            "m/b.cpp": "namespace z {\nusing   namespace helpers;\nint b() { return 0; }\n}\n",
            "m/c.cpp": "void c() { using namespace std; }\n",
            "m/d.cpp": "int d() { return 0; }\n",
        })
        self.assertEqual(alone, {})
        self.assertEqual(groups["m/a.cpp"], groups["m/b.cpp"])
        self.assertEqual(groups["m/c.cpp"], groups["m/d.cpp"])
        self.assertNotEqual(groups["m/a.cpp"], groups["m/c.cpp"])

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
            run = lambda mode: subprocess.run([sys.executable, SCRIPT, mode, out, *paths],  # noqa: E731
                                              capture_output=True, text=True)
            self.assertEqual(run("--cmake").returncode, 0)
            with open(out) as f:
                self.assertIn("UNITY_GROUP", f.read())
            self.assertEqual(run("--check").returncode, 0)
            with open(paths[1], "a") as f:
                f.write("namespace { int one(long v) { return v; } }\n")
            result = run("--check")
            self.assertEqual(result.returncode, 1)
            self.assertIn("run cmake again", result.stdout)


if __name__ == "__main__":
    unittest.main()
