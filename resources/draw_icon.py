#!/usr/bin/env python3
"""Draws the program icon: a right-pointing arrow, 32 x 32 pixels in the 16
standard colours, its body dithered dark blue and purple, its upper edge blue
and grey. Writes detagger.xpm (for Qt: the drawing itself), detagger.ico (for
Windows builds: the 16-colour drawing at 32 pixels, then every other size in
true colour) and, for the desktop's icon theme and the Qt window, PNG files at
each size and an SVG of the drawing's squares.

The other sizes are the drawing resampled by area: each pixel of a size is
the average, weighted by opacity, of the part of the drawing it covers. At a
multiple of 32 that makes each drawn pixel a square block; at 16, 24 and 48
(what task bars, title bars and menus ask for) the edges blend as the system
would blend them, but without the system's blur of the 32-pixel image.

Run from this folder: python3 draw_icon.py
"""
import math
import os
import struct
import zlib

SIZE = 32
# Every size a desktop asks for: the drawing's own 32 and the icon theme's
# sizes around it.
SIZES = (16, 24, 32, 48, 64, 128, 256)
# The 16 standard colours, in their usual order.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
NAVY, PURPLE, SILVER, GREY, BLUE = 4, 5, 7, 8, 12
CLEAR = None


def inside(x, y):
    """The arrow: a shaft from the left, a head whose tip points right."""
    if 3 <= x <= 17 and 11 <= y <= 20:
        return True
    if 17 <= x <= 29:
        half = 29 - x  # the head narrows by one row each side per column
        return 16 - half <= y <= 15 + half and abs(y - 15.5) <= 12
    return False


def draw():
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            if inside(x, y):
                pixels[y][x] = NAVY if (x + y) % 2 == 0 else PURPLE
    # The upper edge: the first two rows of the arrow from above, in blue over grey.
    for x in range(SIZE):
        column = [y for y in range(SIZE) if pixels[y][x] is not None]
        if column:
            top = column[0]
            pixels[top][x] = BLUE
            if top + 1 < SIZE and pixels[top + 1][x] is not None:
                pixels[top + 1][x] = GREY if x % 2 == 0 else SILVER
    return pixels


def write_xpm(pixels, path):
    chars = '0123456789abcdef'
    lines = ['/* XPM */', 'static const char *detagger_icon[] = {',
             f'"{SIZE} {SIZE} 17 1",', '"  c None",']
    for i, (r, g, b) in enumerate(PALETTE):
        lines.append(f'"{chars[i]} c #{r:02X}{g:02X}{b:02X}",')
    rows = [''.join(' ' if p is None else chars[p] for p in row) for row in pixels]
    lines += [f'"{row}",' for row in rows[:-1]] + [f'"{rows[-1]}"', '};']
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')


def ico_16_colours(pixels):
    # The drawing itself: 32 x 32 at 4 bits per pixel, rows bottom-up, then
    # the transparency mask at 1 bit per pixel, rows padded to 4 bytes.
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        for x in range(0, SIZE, 2):
            a = row[x] or 0
            b = row[x + 1] or 0
            xor.append((a << 4) | b)
        bits = 0
        for x, p in enumerate(row):
            if p is None:
                bits |= 1 << (31 - x)
        mask += struct.pack('>I', bits)
    palette = b''.join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    return (SIZE, 16, 4), header + palette + bytes(xor) + bytes(mask)


def resampled(pixels, size):
    """The drawing at size x size as rows of (r, g, b, alpha): each drawn pixel
    repeated to the least common multiple of both sizes, then averaged over
    square blocks, the colours weighted by their opacity."""
    common = SIZE * size // math.gcd(SIZE, size)
    up = common // SIZE
    block = common // size
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = alpha = 0
            for sy in range(y * block, (y + 1) * block):
                for sx in range(x * block, (x + 1) * block):
                    p = pixels[sy // up][sx // up]
                    if p is not None:
                        pr, pg, pb = PALETTE[p]
                        r, g, b, alpha = r + pr, g + pg, b + pb, alpha + 1
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / alpha), round(g / alpha), round(b / alpha), round(255 * alpha / block ** 2)))
        rows.append(row)
    return rows


def ico_true_colour(pixels, size):
    # 32 bits per pixel with alpha (BGRA, rows bottom-up), then the mask:
    # set where the image is wholly clear.
    image = resampled(pixels, size)
    xor = bytearray()
    for row in reversed(image):
        for r, g, b, alpha in row:
            xor += bytes((b, g, r, alpha))
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(image):
        bits = bytearray(mask_row)
        for x, (_, _, _, alpha) in enumerate(row):
            if alpha == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return (size, 0, 32), header + bytes(xor) + bytes(mask)


def ico_png(pixels, size):
    # The largest size as a PNG inside the icon, as current systems take it.
    return (size, 0, 32), png_bytes(pixels, size)


def write_ico(pixels, path):
    # The 16-colour 32 x 32 drawing first, then the other sizes, smallest
    # first; 256 pixels as a PNG.
    images = [ico_16_colours(pixels)]
    images += [ico_png(pixels, size) if size == 256 else ico_true_colour(pixels, size)
               for size in SIZES if size != SIZE]
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (size, colours, bits), data in images:
        directory += struct.pack('<BBBBHHII', size % 256, size % 256, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(directory + b''.join(data for _, data in images))


def write_png(pixels, size, path):
    with open(path, 'wb') as f:
        f.write(png_bytes(pixels, size))


def png_bytes(pixels, size):
    # RGBA, 8 bits a channel, no filtering.
    raw = bytearray()
    for row in resampled(pixels, size):
        raw.append(0)
        for r, g, b, alpha in row:
            raw += bytes((r, g, b, alpha))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
    return png


def write_svg(pixels, path):
    rects = []
    for y, row in enumerate(pixels):
        for x, p in enumerate(row):
            if p is not None:
                r, g, b = PALETTE[p]
                rects.append(f'<rect x="{x}" y="{y}" width="1" height="1" fill="#{r:02X}{g:02X}{b:02X}"/>')
    with open(path, 'w') as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
                f'viewBox="0 0 {SIZE} {SIZE}" shape-rendering="crispEdges">\n')
        f.write('\n'.join(rects) + '\n</svg>\n')


if __name__ == '__main__':
    icon = draw()
    write_xpm(icon, 'detagger.xpm')
    write_ico(icon, 'detagger.ico')
    os.makedirs('icons', exist_ok=True)
    for size in SIZES:
        write_png(icon, size, f'icons/detagger-{size}.png')
    write_svg(icon, 'icons/detagger.svg')
