#!/usr/bin/env python3
"""Writes the demo cartridge's data includes: font.inc (1-bit 8x8 glyphs),
art.inc (4-bit sprite and plane tiles, column-major for sprites), and
tables.inc (the sine table) and kick.inc (the kick-drum sample). The tune,
song.inc, is written by hand. The includes are
committed; run this only after changing the drawings below."""
import math, os

HERE = os.path.dirname(os.path.abspath(__file__))

GLYPHS = {
' ': "........ ........ ........ ........ ........ ........ ........ ........",
'0': "..####.. .##..##. .##.###. .###.##. .##..##. .##..##. ..####.. ........",
'1': "...##... ..###... ...##... ...##... ...##... ...##... .######. ........",
'2': "..####.. .##..##. .....##. ...###.. ..##.... .##..... .######. ........",
'3': "..####.. .##..##. .....##. ...###.. .....##. .##..##. ..####.. ........",
'4': "....###. ...####. ..##.##. .##..##. .#######. .....##. .....##. ........",
'5': ".######. .##..... .#####.. .....##. .....##. .##..##. ..####.. ........",
'6': "..####.. .##..... .#####.. .##..##. .##..##. .##..##. ..####.. ........",
'7': ".######. .....##. ....##.. ...##... ..##.... ..##.... ..##.... ........",
'8': "..####.. .##..##. .##..##. ..####.. .##..##. .##..##. ..####.. ........",
'9': "..####.. .##..##. .##..##. ..#####. .....##. ....##.. ..###... ........",
'A': "...##... ..####.. .##..##. .##..##. .######. .##..##. .##..##. ........",
'B': ".#####.. .##..##. .##..##. .#####.. .##..##. .##..##. .#####.. ........",
'C': "..####.. .##..##. .##..... .##..... .##..... .##..##. ..####.. ........",
'D': ".####... .##.##.. .##..##. .##..##. .##..##. .##.##.. .####... ........",
'E': ".######. .##..... .##..... .#####.. .##..... .##..... .######. ........",
'F': ".######. .##..... .##..... .#####.. .##..... .##..... .##..... ........",
'G': "..####.. .##..##. .##..... .##.###. .##..##. .##..##. ..#####. ........",
'H': ".##..##. .##..##. .##..##. .######. .##..##. .##..##. .##..##. ........",
'I': "..####.. ...##... ...##... ...##... ...##... ...##... ..####.. ........",
'J': "...####. ....##.. ....##.. ....##.. ....##.. .##.##.. ..###... ........",
'K': ".##..##. .##.##.. .####... .###.... .####... .##.##.. .##..##. ........",
'L': ".##..... .##..... .##..... .##..... .##..... .##..... .######. ........",
'M': ".##...##. .###.###. .#######. .##.#.##. .##...##. .##...##. .##...##. ........",
'N': ".##..##. .###.##. .######. .######. .##.###. .##..##. .##..##. ........",
'O': "..####.. .##..##. .##..##. .##..##. .##..##. .##..##. ..####.. ........",
'P': ".#####.. .##..##. .##..##. .#####.. .##..... .##..... .##..... ........",
'Q': "..####.. .##..##. .##..##. .##..##. .##..##. ..####.. ....###. ........",
'R': ".#####.. .##..##. .##..##. .#####.. .####... .##.##.. .##..##. ........",
'S': "..####.. .##..##. .##..... ..####.. .....##. .##..##. ..####.. ........",
'T': ".######. ...##... ...##... ...##... ...##... ...##... ...##... ........",
'U': ".##..##. .##..##. .##..##. .##..##. .##..##. .##..##. ..####.. ........",
'V': ".##..##. .##..##. .##..##. .##..##. .##..##. ..####.. ...##... ........",
'W': ".##...##. .##...##. .##...##. .##.#.##. .#######. .###.###. .##...##. ........",
'X': ".##..##. .##..##. ..####.. ...##... ..####.. .##..##. .##..##. ........",
'Y': ".##..##. .##..##. .##..##. ..####.. ...##... ...##... ...##... ........",
'Z': ".######. .....##. ....##.. ...##... ..##.... .##..... .######. ........",
':': "........ ...##... ...##... ........ ...##... ...##... ........ ........",
'-': "........ ........ ........ .######. ........ ........ ........ ........",
'.': "........ ........ ........ ........ ........ ...##... ...##... ........",
'!': "...##... ...##... ...##... ...##... ...##... ........ ...##... ........",
'/': "......#. .....##. ....##.. ...##... ..##.... .##..... .#...... ........",
}


def glyph_rows(text):
    rows = []
    for r in text.split():
        r = r[:8] if len(r) == 8 else (r[1:9] if len(r) == 9 else r)
        assert len(r) == 8, (text, r)
        rows.append(r)
    assert len(rows) == 8
    return rows


def write_font():
    out = ["| 8x8 one-bit glyphs for character codes 0x20-0x5F, eight rows each,",
           "| the top row first and the leftmost pixel in bit 7. Written by make_data.py.",
           "font_glyphs:"]
    for code in range(0x20, 0x60):
        ch = chr(code)
        rows = glyph_rows(GLYPHS.get(ch, GLYPHS[' ']))
        out.append("| '%s'" % ch if ch != "'" else "| quote")
        for r in rows:
            out.append("    .byte 0b" + r.replace('#', '1').replace('.', '0'))
    out.append("font_glyphs_end:")
    return out


def tile_rows(pixels, tx, ty):
    """The eight .long rows of the 8x8 tile at tile column tx, row ty."""
    rows = []
    for y in range(8):
        v = 0
        for x in range(8):
            v = (v << 4) | pixels[ty * 8 + y][tx * 8 + x]
        rows.append("    .long 0x%08X" % v)
    return rows


def sprite_tiles(name, pixels, comment):
    h = len(pixels) // 8
    w = len(pixels[0]) // 8
    out = ["| %s: %dx%d pixels, %d tiles stored column by column. %s" %
           (name, w * 8, h * 8, w * h, comment), name + ":"]
    for tx in range(w):
        for ty in range(h):
            out += tile_rows(pixels, tx, ty)
    out.append(name + "_end:")
    return out


def disc(size, fn):
    """A size x size picture whose pixels come from fn(dx, dy, r) with the
    offsets from the centre in pixels."""
    r = size / 2.0
    return [[fn(x + 0.5 - r, y + 0.5 - r, r) for x in range(size)] for y in range(size)]


def ball(size, base):
    # colours base (dark), base + 1 (mid), 4 (white shine)
    def f(dx, dy, r):
        d = math.hypot(dx, dy)
        if d > r - 0.2:
            return 0
        if math.hypot(dx + r * 0.35, dy + r * 0.35) < r * 0.28:
            return 4
        return base + 1 if d < r * 0.7 else base
    return disc(size, f)


def player():
    # A round yellow face with white eyes looking right and a red mouth.
    def f(dx, dy, r):
        d = math.hypot(dx, dy)
        if d > r - 0.5:
            return 0
        if d > r - 2.0:
            return 2                                 # orange rim
        for ex in (2.0, 9.0):                        # eyes
            if math.hypot(dx - ex, dy + 5) < 3.2:
                return 3 if math.hypot(dx - ex - 1.2, dy + 5) < 1.5 else 4
        if dy > 4 and dy < 9 and abs(dx - 2) < 8 and math.hypot(dx - 2, dy - 2) > 5.5:
            return 5                                 # mouth
        return 1
    return disc(32, f)


def shadow():
    # 32x8 ellipse of colour 15: the shadow operator.
    return [[15 if ((x + 0.5 - 16) / 15.5) ** 2 + ((y + 0.5 - 4) / 3.6) ** 2 <= 1 else 0
             for x in range(32)] for y in range(8)]


def spotlight():
    # 32x32 disc of colour 14: the highlight operator.
    return disc(32, lambda dx, dy, r: 14 if math.hypot(dx, dy) < r - 0.5 else 0)


def arrow():
    # 24x16 arrow pointing right; the red fletching sits on the upper edge
    # only, so a vertical flip shows.
    art = [
        "........................",
        "..666...................",
        "..6666..........88......",
        "...6666.........888.....",
        "....6666........8888....",
        "....6666........88888...",
        "888888888888888888888...",
        "8888888888888888888888..",
        "8888888888888888888888..",
        "888888888888888888888...",
        "................88888...",
        "................8888....",
        "................888.....",
        "................88......",
        "........................",
        "........................",
    ]
    return [[int(c, 16) if c != '.' else 0 for c in row] for row in art]


def brick():
    # 8x8 brick: two courses of red brick (1, 3 shade) with grey mortar (2).
    rows = ["22222222", "11131111", "11131111", "33333333",
            "22222222", "11111113", "11111113", "33333333"]
    return [[int(c) for c in r] for r in rows]


def grass():
    rows = ["00000000", "04000040", "44400444", "44444444",
            "45444454", "11131111", "11131111", "33333333"]
    return [[int(c) for c in r] for r in rows]


def plane_tile(name, pixels, comment):
    out = ["| %s: one 8x8 tile. %s" % (name, comment), name + ":"]
    out += tile_rows(pixels, 0, 0)
    out.append(name + "_end:")
    return out


def write_art():
    out = ["| Tiles of the demo cartridge, one .long per row of eight 4-bit pixels",
           "| (the leftmost pixel in the top nibble). Written by make_data.py.", ""]
    out += sprite_tiles("art_player", player(), "Palette 3.")
    out += sprite_tiles("art_shadow", shadow(), "Colour 15: shadow operator.")
    out += sprite_tiles("art_spot", spotlight(), "Colour 14: highlight operator.")
    out += sprite_tiles("art_ball8", ball(8, 5), "Red.")
    out += sprite_tiles("art_ball16", ball(16, 7), "Green.")
    out += sprite_tiles("art_ball24", ball(24, 9), "Blue.")
    out += sprite_tiles("art_arrow", arrow(), "Red fletching on top.")
    out += plane_tile("art_brick", brick(), "Palette 1.")
    out += plane_tile("art_grass", grass(), "Palette 1: the wall's top course.")
    return out


def write_tables():
    out = ["| Tables of the demo cartridge. Written by make_data.py.", "",
           "| sin(2 pi i / 256) x 64, rounded, as signed words.", "sine_table:"]
    vals = [int(round(64 * math.sin(2 * math.pi * i / 256))) for i in range(256)]
    for i in range(0, 256, 16):
        out.append("    .word " + ", ".join(str(v) for v in vals[i:i + 16]))
    return out


def write_kick():
    # 8-bit unsigned kick drum at 7,850 Hz: a sine gliding from 160 Hz down
    # to 45 Hz under an exponential fade, 1,200 samples.
    rate, n = 7850.0, 1200
    out = ["| Kick drum for the DAC: 8-bit unsigned samples at about 7,850 Hz, a sine",
           "| gliding from 160 Hz to 45 Hz under an exponential fade. Written by",
           "| make_data.py. The Z80 reads it through the bank window.",
           "| It starts with its length in samples, low byte first.",
           "kick_sample:",
           "    .byte %d, %d" % (n & 0xFF, n >> 8)]
    phase, data = 0.0, []
    for i in range(n):
        t = i / rate
        f = 45 + 115 * math.exp(-t * 30)
        phase += 2 * math.pi * f / rate
        a = 120 * math.exp(-t * 9)
        data.append(max(0, min(255, int(round(128 + a * math.sin(phase))))))
    for i in range(0, n, 16):
        out.append("    .byte " + ", ".join(str(v) for v in data[i:i + 16]))
    out.append("kick_sample_end:")
    return out


for name, lines in (("font.inc", write_font()), ("art.inc", write_art()),
                    ("tables.inc", write_tables()), ("kick.inc", write_kick())):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("\n".join(lines) + "\n")
