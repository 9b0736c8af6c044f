#!/usr/bin/env python3
"""The spelling peer test: proof_probe against hunspell's committed values
(tests/proof/peers/make-hunspell-values regenerates them).

  check_peers.py PROOF_PROBE DATA_DIR

- `proof_probe spell en` and `hunspell -d en_US -l` agree on at least 95 %
  of the distinct words of the project's English texts;
- every misspelling planted in planted.txt is reported by both;
- hunspell's first suggestion for each common misspelling is among our
  first three, but for the differences listed with their reasons in
  suggestion_differences.txt.
"""

import re
import subprocess
import sys


def lines(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def main():
    probe, data = sys.argv[1], sys.argv[2]
    words = lines(f"{data}/peer_words.txt")
    theirs = set(lines(f"{data}/hunspell_misspelt.txt"))
    run = subprocess.run([probe, "spell", "en"], input="".join(w + "\n" for w in words), capture_output=True,
                         text=True, check=True)
    ours = set(run.stdout.split("\n")) - {""}
    agree = sum(1 for w in words if (w in ours) == (w in theirs))
    share = agree / len(words)
    print(f"spelling: {agree} of {len(words)} distinct words agree ({100 * share:.1f} %)")
    print("  only we report:", " ".join(sorted(ours - theirs)))
    print("  only hunspell reports:", " ".join(sorted(theirs - ours)))
    failed = share < 0.95

    wrong = set(lines(f"{data}/misspellings.txt"))
    planted = set()
    for line in lines(f"{data}/planted.txt"):
        planted.update(w for w in re.findall(r"[A-Za-z]+", line) if w.lower() in wrong)
    for w in sorted(planted):
        if w not in ours or w not in theirs:
            print(f"planted misspelling {w!r}: ours {w in ours}, hunspell {w in theirs}")
            failed = True
    print(f"planted: {len(planted)} misspellings")

    table = [line.split("\t") for line in lines(f"{data}/hunspell_first_suggestions.tsv")]
    run = subprocess.run([probe, "suggest", "en", "3"], input="".join(w + "\n" for w, _ in table),
                         capture_output=True, text=True, check=True)
    got = dict(line.split("\t", 1) for line in run.stdout.splitlines())
    known = {line.split("\t")[0] for line in lines(f"{data}/suggestion_differences.txt") if not line.startswith("#")}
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
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
