"""Writes the MATH values of a font as fontTools reads them, one per line:
  upem N
  constant NAME VALUE            (the percentages and the 51 MathValueRecords)
  min_connector_overlap N
  italic CHAR GID VALUE          (italics correction of a character's glyph)
  accent CHAR GID VALUE          (top accent attachment)
  vert|horiz CHAR GID variants G:ADV,... parts G:START:END:FULL:EXTENDER,...
  glyph GID ADVANCE XMIN YMIN XMAX YMAX   (exact ink box; - without outline)
CHAR is the character's code point in hexadecimal."""
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.boundsPen import BoundsPen

font = TTFont(sys.argv[1])
order = font.getGlyphOrder()
gid = {name: i for i, name in enumerate(order)}
cmap = font.getBestCmap()
glyphs = font.getGlyphSet()
hmtx = font["hmtx"]
math = font["MATH"].table
constants = math.MathConstants

print("upem", font["head"].unitsPerEm)
for name in ("ScriptPercentScaleDown", "ScriptScriptPercentScaleDown", "DelimitedSubFormulaMinHeight",
             "DisplayOperatorMinHeight"):
    print("constant", name, getattr(constants, name))
# The 51 MathValueRecords in table order, then the degree raise.
RECORDS = """MathLeading AxisHeight AccentBaseHeight FlattenedAccentBaseHeight SubscriptShiftDown SubscriptTopMax
SubscriptBaselineDropMin SuperscriptShiftUp SuperscriptShiftUpCramped SuperscriptBottomMin SuperscriptBaselineDropMax
SubSuperscriptGapMin SuperscriptBottomMaxWithSubscript SpaceAfterScript UpperLimitGapMin UpperLimitBaselineRiseMin
LowerLimitGapMin LowerLimitBaselineDropMin StackTopShiftUp StackTopDisplayStyleShiftUp StackBottomShiftDown
StackBottomDisplayStyleShiftDown StackGapMin StackDisplayStyleGapMin StretchStackTopShiftUp StretchStackBottomShiftDown
StretchStackGapAboveMin StretchStackGapBelowMin FractionNumeratorShiftUp FractionNumeratorDisplayStyleShiftUp
FractionDenominatorShiftDown FractionDenominatorDisplayStyleShiftDown FractionNumeratorGapMin
FractionNumDisplayStyleGapMin FractionRuleThickness FractionDenominatorGapMin FractionDenomDisplayStyleGapMin
SkewedFractionHorizontalGap SkewedFractionVerticalGap OverbarVerticalGap OverbarRuleThickness OverbarExtraAscender
UnderbarVerticalGap UnderbarRuleThickness UnderbarExtraDescender RadicalVerticalGap RadicalDisplayStyleVerticalGap
RadicalRuleThickness RadicalExtraAscender RadicalKernBeforeDegree RadicalKernAfterDegree""".split()
for name in RECORDS:
    print("constant", name, getattr(constants, name).Value)
print("constant RadicalDegreeBottomRaisePercent", constants.RadicalDegreeBottomRaisePercent)
print("min_connector_overlap", math.MathVariants.MinConnectorOverlap)

used = set()
info = math.MathGlyphInfo
for ch in (0x1D453, 0x1D465, 0x1D44E, 0x1D434, 0x222B):
    g = cmap[ch]
    used.add(g)
    ic = info.MathItalicsCorrectionInfo
    if g in ic.Coverage.glyphs:
        print("italic %X %d %d" % (ch, gid[g], ic.ItalicsCorrection[ic.Coverage.glyphs.index(g)].Value))
    ta = info.MathTopAccentAttachment
    if g in ta.TopAccentCoverage.glyphs:
        print("accent %X %d %d" % (ch, gid[g], ta.TopAccentAttachment[ta.TopAccentCoverage.glyphs.index(g)].Value))

variants = math.MathVariants
for kind, coverage, records, chars in (
        ("vert", variants.VertGlyphCoverage, variants.VertGlyphConstruction, (0x28, 0x5B, 0x7B, 0x7C, 0x2211, 0x221A, 0x222B)),
        ("horiz", variants.HorizGlyphCoverage, variants.HorizGlyphConstruction, (0x23DE,))):
    for ch in chars:
        g = cmap[ch]
        used.add(g)
        c = records[coverage.glyphs.index(g)]
        vs = [(r.VariantGlyph, r.AdvanceMeasurement) for r in c.MathGlyphVariantRecord]
        ps = [(p.glyph, p.StartConnectorLength, p.EndConnectorLength, p.FullAdvance, p.PartFlags & 1)
              for p in c.GlyphAssembly.PartRecords] if c.GlyphAssembly else []
        used.update(v for v, _ in vs)
        used.update(p[0] for p in ps)
        print("%s %X %d variants %s parts %s" % (
            kind, ch, gid[g], ",".join("%d:%d" % (gid[v], a) for v, a in vs) or "-",
            ",".join("%d:%d:%d:%d:%d" % (gid[p[0]], p[1], p[2], p[3], p[4]) for p in ps) or "-"))

for g in sorted(used, key=lambda n: gid[n]):
    pen = BoundsPen(glyphs)
    glyphs[g].draw(pen)
    box = pen.bounds
    ink = "%r %r %r %r" % tuple(float(v) for v in box) if box else "- - - -"
    print("glyph %d %d %s" % (gid[g], hmtx[g][0], ink))
