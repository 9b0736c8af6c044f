#!/usr/bin/env python3
"""The hyphenation peer test: proof_probe against committed peer values
(tests/proof/peers/make-pyphen-values regenerates them).

  check_hyphen_peers.py PROOF_PROBE DATA_DIR

- `proof_probe hyphen en` and pyphen over the same US English patterns
  (left and right 2) give the same points for at least 99.5 % of
  hyphen_en_words.txt, words of the built-in list and words it does not
  know alike;
- `proof_probe hyphen pl` and an independent pattern reader over the same
  Polish patterns agree on every word of hyphen_pl_words.txt;
- every remaining difference is listed, with its reason, in
  hyphen_differences.txt.
"""

import subprocess
import sys


def lines(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def compare(probe, lang, words, theirs):
    run = subprocess.run([probe, "hyphen", lang], input="".join(w + "\n" for w in words), capture_output=True,
                         text=True, check=True)
    ours = run.stdout.split("\n")[: len(words)]
    return [(o, t) for o, t in zip(ours, theirs) if o != t]


def main():
    probe, data = sys.argv[1], sys.argv[2]
    explained = {}
    for line in lines(f"{data}/hyphen_differences.txt"):
        if not line.startswith("#"):
            ours, theirs, reason = line.split("\t")
            explained[(ours, theirs)] = reason
    failed = False
    for lang, words, theirs, need in (
            ("en", "hyphen_en_words.txt", "hyphen_en_pyphen.txt", 0.995),
            ("pl", "hyphen_pl_words.txt", "hyphen_pl_liang.txt", 1.0)):
        words, theirs = lines(f"{data}/{words}"), lines(f"{data}/{theirs}")
        differ = compare(probe, lang, words, theirs)
        share = 1 - len(differ) / len(words)
        print(f"hyphenation {lang}: {len(words) - len(differ)} of {len(words)} words agree ({100 * share:.2f} %)")
        for ours, peer in differ:
            reason = explained.get((ours, peer))
            print(f"  ours {ours}, peer {peer}: {reason or 'UNEXPLAINED'}")
            failed = failed or reason is None
        failed = failed or share < need
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
