# Fails unless the font maps every code point given (comma-separated hex): the page's
# font must draw every character of code page 437 itself.
import sys

from fontTools.ttLib import TTFont

font, codes = sys.argv[1], sys.argv[2]
mapped = TTFont(font).getBestCmap()
missing = [code for code in codes.split(',') if int(code, 16) not in mapped]
if missing:
    sys.exit(f'{font} lacks {", ".join(missing)}')
