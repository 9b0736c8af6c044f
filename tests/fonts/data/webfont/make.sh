#!/usr/bin/env bash
# Regenerates the web font fixtures: a small subset of the compiled-in Source
# Sans 3 Regular, packed with sfnt2woff and woff2_compress, and the bytes the
# reference unpackers (woff2sfnt, woff2_decompress) give back.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src="$here/../../../../data/fonts/SourceSans3-Regular.ttf"
cd "$here"
hb-subset --text="Hello" --output-file=hello.ttf "$src"
cp hello.ttf hello-woff-in.ttf && sfnt2woff hello-woff-in.ttf && mv hello-woff-in.woff hello.woff && rm hello-woff-in.ttf
woff2sfnt hello.woff > hello.woff.ttf
cp hello.ttf hello-w2.ttf && woff2_compress hello-w2.ttf >/dev/null && mv hello-w2.woff2 hello.woff2 && rm hello-w2.ttf
cp hello.woff2 tmp.woff2 && woff2_decompress tmp.woff2 >/dev/null && mv tmp.ttf hello.woff2.ttf && rm tmp.woff2
