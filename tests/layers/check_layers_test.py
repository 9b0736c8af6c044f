#!/usr/bin/env python3
"""Tests of the layer check itself: a small tree that passes, and the same
tree with one fault planted at a time, each found with its exact message."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

# No __pycache__ left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

ALLOW = "# reason\ntools/sample.h\n"

# A tree that keeps every rule, with the forms the check must let pass: a
# rung's folders including each other, a neighbour included by a relative
# name, a header's declaration covering its unmarked definition in a .cpp,
# out-of-line member definitions, type aliases and local variables of a
# fallible type, and a macro whose declarations are marked.
CLEAN = {
    "src/base/try.h": "#pragma once\n#include <expected>\n",
    "src/json/fwd.h": (
        "#pragma once\n#include \"base/try.h\"\n"
        "template <typename T> using Result = std::expected<T, int>;\n"
        "#define DECLARE(T) \\\n  struct Codec<T> { \\\n"
        "    [[nodiscard]] static Result<void> read(T& out); \\\n  };\n"),
    "src/doc/fwd.h": "#pragma once\nnamespace brivel::doc { class Document; }\n",
    "src/doc/core/position.h": "#pragma once\n#include \"base/try.h\"\n#include \"json/fwd.h\"\n",
    "src/doc/props/char_props.h": "#pragma once\n#include \"doc/graphics/text_effects.h\"\n",
    "src/doc/graphics/text_effects.h": "#pragma once\n#include \"doc/props/color.h\"\n",
    "src/doc/props/color.h": "#pragma once\n#include \"doc/core/position.h\"\n",
    "src/doc/text/paragraph.h": (
        "#pragma once\n#include \"doc/props/char_props.h\"\n#include \"doc/fwd.h\"\n"
        "struct Paragraph {\n  [[nodiscard]] std::expected<void, int> split(int at);\n"
        "  [[nodiscard]]\n  static Result<Paragraph> parse(const char* text);\n};\n"),
    "src/doc/text/paragraph.cpp": (
        "#include \"paragraph.h\"\n"
        "std::expected<void, int> Paragraph::split(int at) { return {}; }\n"
        "Result<Paragraph> Paragraph::parse(const char* text) {\n"
        "  std::expected<int, int> local = 1;\n  return Paragraph{};\n}\n"),
    "src/doc/document/document.h": (
        "#pragma once\n#include \"doc/text/paragraph.h\"\n"
        "using Reader = std::expected<int, int> (*)(const char*);\n"
        "// std::expected<int, int> in_a_comment();\n"
        "[[nodiscard]] std::expected<int, int> add_part(int kind);\n"),
    "src/doc/document/document.cpp": (
        "#include \"doc/document/document.h\"\n"
        "std::expected<int, int> add_part(int kind) { return kind; }\n"
        "namespace {\n[[nodiscard]] Result<int> parse_kind(const char* s) { return 0; }\n}\n"),
    "src/doc/edit/edit.cpp": "#include \"doc/document/document.h\"\n",
    "src/engine/session.h": "#pragma once\n#include \"doc/document/document.h\"\n",
    "src/engine/cmd/tools/sample.h": "#pragma once\n#include \"doc/fwd.h\"\n",
    "src/engine/cmd/insert/insert.h": "#pragma once\n#include \"engine/session.h\"\n",
    "src/engine/cmd/file/file.cpp": (
        "#include \"engine/cmd/tools/sample.h\"\n#include \"engine/cmd/file/file.h\"\n"),
    "src/engine/cmd/file/file.h": "#pragma once\n",
    "apps/brivel-cli/main.cpp": "#include \"engine/session.h\"\n#include \"cli.h\"\n",
    "apps/brivel-cli/cli.h": "#pragma once\n",
}

# (what is planted: path, text appended to it; the fault the check reports)
PLANTED = [
    ("floor includes the aggregate",
     "src/doc/core/position.h", '#include "doc/document/document.h"\n',
     'src/doc/core/position.h:4: doc/core may not include doc/document/document.h '
     '(doc/document/ stands above it)'),
    ("an area's source includes a higher area",
     "src/doc/text/paragraph.cpp", '#include "doc/edit/edit.h"\n',
     'src/doc/text/paragraph.cpp:7: doc/text may not include doc/edit/edit.h (doc/edit/ stands above it)'),
    ("a folder missing from the ladder",
     "src/doc/text/paragraph.h", '#include "doc/layout_hints/hint.h"\n',
     'src/doc/text/paragraph.h:9: doc/layout_hints/ is not on the model\'s ladder (add it to DOC_LADDER)'),
    ("a component includes one above it",
     "src/json/fwd.h", '#include "doc/fwd.h"\n',
     'src/json/fwd.h:8: json may not include doc/fwd.h (doc is not below it)'),
    ("the model includes the engine",
     "src/doc/edit/edit.cpp", '#include "engine/session.h"\n',
     'src/doc/edit/edit.cpp:2: doc may not include engine/session.h (engine is not below it)'),
    ("a component missing from the layer table",
     "src/charts/line.h", "#pragma once\n",
     "src/charts/line.h: src/charts/ is not in the layer table (add it to COMPONENT_USES)"),
    ("a command module reaches into another",
     "src/engine/cmd/file/file.cpp", '#include "engine/cmd/insert/insert.h"\n',
     'src/engine/cmd/file/file.cpp:3: command module file may not include engine/cmd/insert/insert.h '
     '(another module\'s header outside cmd_allow.txt)'),
    ("an unmarked declaration in a header",
     "src/doc/document/document.h", "std::expected<void, int> save_as(const char* path);\n",
     "src/doc/document/document.h:6: save_as returns an error value and lacks [[nodiscard]]"),
    ("an unmarked static member and template",
     "src/doc/text/paragraph.h",
     "struct Reader {\n  template <typename T>\n  static Result<T> read_as(int v);\n};\n",
     "src/doc/text/paragraph.h:11: read_as returns an error value and lacks [[nodiscard]]"),
    ("an unmarked virtual member",
     "src/doc/text/paragraph.h", "class De {\n public:\n  virtual json::Result<bool> take_null() = 0;\n};\n",
     "src/doc/text/paragraph.h:11: take_null returns an error value and lacks [[nodiscard]]"),
    ("an unmarked declaration inside a macro",
     "src/json/fwd.h", "#define DE_OVERRIDES \\\n  Result<bool> read_bool() override; \\\n"
     "  [[nodiscard]] Result<void> skip() override;\n",
     "src/json/fwd.h:9: read_bool returns an error value and lacks [[nodiscard]]"),
    ("an unmarked file-local function",
     "src/doc/document/document.cpp", "static CmdResult<void> run_hook(int id) { return {}; }\n",
     "src/doc/document/document.cpp:6: run_hook returns an error value and lacks [[nodiscard]]"),
    ("an unmarked handler in a module",
     "src/engine/cmd/file/file.cpp", "CmdResult save(Session& s, const Params& p);\n",
     "src/engine/cmd/file/file.cpp:3: save returns an error value and lacks [[nodiscard]]"),
]


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    allow = os.path.join(root, "cmd_allow.txt")
    with open(allow, "w", encoding="utf-8") as f:
        f.write(ALLOW)
    return allow


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        allow = write_tree(root, files)
        out = io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
            code = check_layers.main(["check_layers.py", root, allow])
        return code, out.getvalue().splitlines()


class LayerCheck(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, faults = run_check(CLEAN)
        self.assertEqual(faults, [])
        self.assertEqual(code, 0)

    def test_each_planted_fault_is_found(self):
        for what, rel, text, fault in PLANTED:
            with self.subTest(what):
                files = dict(CLEAN)
                files[rel] = files.get(rel, "") + text
                code, faults = run_check(files)
                self.assertEqual(faults, [fault])
                self.assertEqual(code, 1)

    def test_allow_list_of_the_tree_names_existing_headers(self):
        # A stale entry would let a future header of that name through
        # unseen; every entry must name a module header that exists.
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        for entry in sorted(check_layers.read_allow_list(check_layers.ALLOW_LIST)):
            with self.subTest(entry):
                self.assertTrue(os.path.isfile(os.path.join(root, "src/engine/cmd", entry)))


if __name__ == "__main__":
    unittest.main()
