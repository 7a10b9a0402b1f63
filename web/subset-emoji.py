#!/usr/bin/python3
"""Cuts the colour emoji font down to the emoji the game shows, for the browser version.

Every text file under assets/ is read for emoji: a character the game draws from the emoji font
(by the rules of the text layout: an emoji-like character, or any character followed by U+FE0F
or the keycap mark, or one the text fonts lack), together with what joins it (presentation
selectors, zero-width joiners and what they join, keycaps, tags, skin tones, the second half of
a flag). The subset keeps those
characters and every glyph the font's substitutions make of them, so joined sequences, flags
and keycaps still draw as one picture.

    web/subset-emoji.py OUT.ttf [--assets DIR] [--font FILE] [--text-font FILE ...]
    web/subset-emoji.py --list [--assets DIR] ...      (the emoji found, one a line)

It runs under Debian's python3 (python3-fonttools), whatever python3 comes first on PATH.
"""

import argparse
import pathlib
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

HERE = pathlib.Path(__file__).resolve().parent
DEFAULT_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"

VS15, VS16, ZWJ, KEYCAP = 0xFE0E, 0xFE0F, 0x200D, 0x20E3


def emoji_like(c):
    """The ranges the text layout sends to the emoji font on their own."""
    return (c >= 0x1F000 or 0x2600 <= c <= 0x27BF or 0x2300 <= c <= 0x23FF
            or 0x2B00 <= c <= 0x2BFF)


def joins_previous(c):
    return c in (VS15, VS16, ZWJ, KEYCAP) or 0xE0020 <= c <= 0xE007F


def regional(c):
    return 0x1F1E6 <= c <= 0x1F1FF


def skin_tone(c):
    return 0x1F3FB <= c <= 0x1F3FF


def find_emoji(text, emoji_cmap, text_cmaps):
    """The emoji sequences of text, in order of first appearance."""
    found = {}
    cps = [ord(ch) for ch in text]
    i = 0
    while i < len(cps):
        c = cps[i]
        nxt = cps[i + 1] if i + 1 < len(cps) else 0
        wants = (emoji_like(c) or nxt in (VS16, KEYCAP)) and nxt != VS15
        lacking = bool(text_cmaps) and c > 0x20 and not any(c in m for m in text_cmaps)
        if c not in emoji_cmap or joins_previous(c) or not (wants or lacking):
            i += 1
            continue
        j = i + 1
        # Two regional indicators make a flag and a skin tone joins its emoji: listed as one.
        if j < len(cps) and ((regional(c) and regional(cps[j])) or skin_tone(cps[j])):
            j += 1
        while j < len(cps) and joins_previous(cps[j]):
            j += 2 if cps[j] == ZWJ and j + 1 < len(cps) else 1
        found.setdefault("".join(map(chr, cps[i:j])), None)
        i = j
    return list(found)


def asset_texts(assets):
    for path in sorted(p for p in assets.rglob("*") if p.is_file()):
        try:
            yield path.read_text(encoding="utf-8")
        except (UnicodeDecodeError, ValueError):
            continue  # sounds, pictures and other binary files


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("out", nargs="?", help="the subset font to write")
    ap.add_argument("--assets", default=str(HERE.parent / "assets"))
    ap.add_argument("--font", default=DEFAULT_FONT, help="the colour emoji font")
    ap.add_argument("--text-font", action="append", default=[],
                    help="a text font of the game: what it lacks falls back to the emoji font")
    ap.add_argument("--list", action="store_true", help="print the emoji found and stop")
    args = ap.parse_args()
    if not args.list and not args.out:
        ap.error("give OUT.ttf or --list")

    emoji_cmap = TTFont(args.font, lazy=True).getBestCmap()
    text_cmaps = [TTFont(f, lazy=True).getBestCmap() for f in args.text_font]
    sequences = []
    for text in asset_texts(pathlib.Path(args.assets)):
        sequences += [s for s in find_emoji(text, emoji_cmap, text_cmaps) if s not in sequences]
    if not sequences:
        sys.exit(f"subset-emoji: no emoji found under {args.assets}")
    if args.list:
        print("\n".join(sequences))
        return

    options = subset.Options()
    options.layout_features = ["*"]  # the ligatures that make joined sequences one picture
    options.name_IDs = ["*"]
    options.notdef_outline = True
    font = subset.load_font(args.font, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes={ord(ch) for s in sequences for ch in s})
    subsetter.subset(font)
    out = pathlib.Path(args.out)
    out.parent.mkdir(parents=True, exist_ok=True)
    tmp = out.with_name(out.name + ".tmp")
    subset.save_font(font, str(tmp), options)
    tmp.replace(out)
    print(f"{out}: {len(sequences)} emoji, {len(font.getGlyphOrder())} glyphs, "
          f"{out.stat().st_size} bytes")


if __name__ == "__main__":
    main()
