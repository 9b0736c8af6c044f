#!/usr/bin/env python3
"""The Polish spelling peer test: proof_probe over the installed pl_PL
dictionary against hunspell. The spelling sample is made from the installed
dictionary and judged by the installed hunspell as the test runs (no part of
the dictionary is kept here); hunspell's first suggestions for our own list
of misspellings are committed (tests/proof/peers/make-hunspell-pl-values
regenerates them).

  check_pl_peers.py PROOF_PROBE DATA_DIR

- `proof_probe spell pl` and `hunspell -d pl_PL -l` agree on at least
  99.5 % of the sample (dictionary words, forms unmunch makes of a few
  dozen stems, words with their diacritics stripped), and every word
  judged otherwise is listed with its reason in pl_spelling_differences.txt;
- hunspell's first suggestion for each misspelling is among our first
  three, but for the differences listed in pl_suggestion_differences.txt;
- `proof_probe suggest pl 6` gives "żółw" first for "zolw".
Exits 77 (a skip) when hunspell-pl, hunspell or unmunch is not installed.
"""

import importlib.machinery
import os
import shutil
import subprocess
import sys

DICT_DIR = "/usr/share/hunspell"


def lines(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]


def probe(exe, args, words):
    env = dict(os.environ, BRIVEL_DICTIONARIES=DICT_DIR)
    return subprocess.run([exe] + args, input="".join(w + "\n" for w in words), capture_output=True, text=True,
                          check=True, env=env).stdout


def main():
    exe, data = sys.argv[1], sys.argv[2]
    if not os.path.exists(f"{DICT_DIR}/pl_PL.dic"):
        print(f"skipped: no {DICT_DIR}/pl_PL.dic (Debian's hunspell-pl is not installed)")
        return 77
    missing = [p for p in ("hunspell", "unmunch") if not shutil.which(p)]
    if missing:
        print("skipped: missing " + ", ".join(missing) + " (Debian's hunspell and hunspell-tools)")
        return 77
    values = importlib.machinery.SourceFileLoader(
        "values", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-hunspell-pl-values")).load_module()
    failed = False
    words = values.sample()
    theirs = set(values.hunspell(["-l"], "".join(w + "\n" for w in words)).split())
    ours = set(probe(exe, ["spell", "pl"], words).split("\n")) - {""}
    allowed = {line.split("\t")[0] for line in lines(f"{data}/pl_spelling_differences.txt")}
    differ = [w for w in words if (w in ours) != (w in theirs)]
    share = (len(words) - len(differ)) / len(words)
    print(f"spelling: {len(words) - len(differ)} of {len(words)} words agree ({100 * share:.2f} %)")
    for w in differ:
        side = "only we report" if w in ours else "only hunspell reports"
        print(f"  {w}: {side}" + (" (listed)" if w in allowed else ""))
        failed = failed or w not in allowed
    failed = failed or share < 0.995

    table = [line.split("\t") for line in lines(f"{data}/pl_hunspell_first_suggestions.tsv")]
    got = dict(line.split("\t", 1) for line in probe(exe, ["suggest", "pl", "3"], [w for w, _ in table]).splitlines())
    known = {line.split("\t")[0] for line in lines(f"{data}/pl_suggestion_differences.txt")}
    hits = 0
    for w, first in table:
        mine = got.get(w, "").split(", ")
        if first in mine:
            hits += 1
            if w in known:
                print(f"suggestions for {w!r}: listed as a difference but now agrees")
                failed = True
        else:
            print(f"suggestions for {w!r}: hunspell's first {first!r} is not among ours {mine}"
                  + (" (a known difference)" if w in known else ""))
            failed = failed or w not in known
    print(f"suggestions: {hits} of {len(table)} first suggestions of hunspell among our first three")

    zolw = probe(exe, ["suggest", "pl", "6"], ["zolw"]).strip()
    print(zolw)
    if not zolw.startswith("zolw\tżółw"):
        print("zolw: żółw is not the first suggestion")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
