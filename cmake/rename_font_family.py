#!/usr/bin/env python3
"""Gives a font file a family name of its own.

The packaged default font is a cut-down copy of a system font; under the
system's family name the font matcher may pick either copy, so the game would
sometimes draw with the one that still holds the emoji it was stripped of.
"""
import sys

from fontTools.ttLib import TTFont


def main() -> int:
    path, family = sys.argv[1], sys.argv[2]
    font = TTFont(path)
    for record in font["name"].names:
        if record.nameID in (1, 4, 16):  # family, full name, typographic family
            record.string = family
        elif record.nameID == 6:  # PostScript name: no spaces
            record.string = family.replace(" ", "")
    font.save(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
