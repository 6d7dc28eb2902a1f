# One line height in every engine: the font's typographic metrics (which Firefox
# takes, with their line gap) made those of its hhea table (which Chromium takes),
# and marked to be used, so that a row of the terminal is as high as its box-drawing
# characters everywhere and the table's vertical lines join.
# python3 font-metrics.py FONT (rewritten in place)
import sys

from fontTools.ttLib import TTFont

USE_TYPO_METRICS = 1 << 7

path = sys.argv[1]
font = TTFont(path, recalcTimestamp=False)
hhea, os2 = font['hhea'], font['OS/2']
os2.sTypoAscender = hhea.ascent
os2.sTypoDescender = hhea.descent
os2.sTypoLineGap = 0
hhea.lineGap = 0
os2.usWinAscent = hhea.ascent
os2.usWinDescent = -hhea.descent
os2.fsSelection |= USE_TYPO_METRICS
font.save(path)
