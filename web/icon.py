"""The site's icon, drawn for the game: a 6 x 6 board in the PC's colours with the
player's column highlighted. python3 icon.py SIZE OUT.png [maskable]

The plain icon's board takes the middle 80 %; the maskable one's lies inside its safe
zone, the circle of 40 % of the size around the middle, which every mask keeps."""
import struct
import sys
import zlib

BLACK = (0, 0, 0)
BLUE = (0, 0, 0xAA)
CYAN = (0, 0xAA, 0xAA)
YELLOW = (0xFF, 0xFF, 0x55)
WHITE = (0xFF, 0xFF, 0xFF)
CELLS = 6
HIGHLIGHTED = 2


# The board's margin, as a part of the size: the plain icon's, and the maskable one's
# (a square in the circle of radius 0.4 has its corners at 0.5 - 0.4 / sqrt(2) = 0.217).
MARGINS = {'plain': 0.10, 'maskable': 0.22}


def pixel(size, x, y, kind='plain'):
    margin = int(size * MARGINS[kind])
    inner = size - 2 * margin
    u, v = x - margin, y - margin
    if not (0 <= u < inner and 0 <= v < inner):
        return BLACK
    frame = max(1, inner // 40)
    if u < frame or v < frame or u >= inner - frame or v >= inner - frame:
        return YELLOW
    cell = (inner - 2 * frame) / CELLS
    column = int((u - frame) // cell)
    row = int((v - frame) // cell)
    cu = (u - frame) - column * cell
    cv = (v - frame) - row * cell
    gap = cell * 0.08
    if cu < gap or cv < gap or cu > cell - gap or cv > cell - gap:
        return BLACK
    # A dot in each cell for its number; the picked cell of the column is empty.
    if column == HIGHLIGHTED and row == 3:
        return BLACK
    centre = cell / 2
    dot = cell * 0.16
    if (cu - centre) ** 2 + (cv - centre) ** 2 < dot * dot:
        return WHITE if column != HIGHLIGHTED else BLUE
    return CYAN if column == HIGHLIGHTED else BLUE


def png(size, kind='plain'):
    rows = b''.join(b'\0' + b''.join(bytes(pixel(size, x, y, kind)) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    header = struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')


if __name__ == '__main__':
    with open(sys.argv[2], 'wb') as out:
        out.write(png(int(sys.argv[1]), sys.argv[3] if len(sys.argv) > 3 else 'plain'))
