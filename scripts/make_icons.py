#!/usr/bin/env python3
"""Writes the game's desktop icon, packaging/icons/roleta.svg, and its PNGs at the usual sizes.

The icon is the start screen's emblem, the small wheel in make_scene.py, drawn from the very
same look items, so it keeps the game's colours and shape. The hub's party popper is a colour
emoji that icon renderers cannot be trusted with; a gold star, the game's confetti shape, takes
its place. The PNGs are rendered from the SVG with rsvg-convert (Debian's librsvg2-bin), which
only this script needs: the build takes the committed files.

Run it again after changing the emblem: python3 scripts/make_icons.py
"""
import math
import os
import subprocess

import make_scene
from scene.common import GOLD, star

SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
RADIUS = 170  # the emblem's radius on the start screen
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging", "icons")


def colour(c):
    """'#rrggbb[aa]' as an SVG colour and an opacity."""
    c = c.lstrip("#")
    return "#" + c[:6], (int(c[6:8], 16) / 255 if len(c) == 8 else 1)


class Svg:
    def __init__(self):
        self.defs = []
        self.body = []
        self.ids = 0

    def new_id(self, kind):
        self.ids += 1
        return f"{kind}{self.ids}"

    def paint(self, p, prop):
        """The attributes that paint with p, a colour or a gradient through evenly spaced colours."""
        if isinstance(p, str):
            c, a = colour(p)
            return f'{prop}="{c}"' + (f' {prop}-opacity="{a:.3f}"' if a < 1 else "")
        stops = []
        for i, s in enumerate(p["colors"]):
            c, a = colour(s)
            offset = i / max(1, len(p["colors"]) - 1)
            stops.append(f'<stop offset="{offset:.4f}" stop-color="{c}" stop-opacity="{a:.3f}"/>')
        gid = self.new_id("g")
        if "linear" in p:
            x0, y0, x1, y1 = p["linear"]
            self.defs.append(f'<linearGradient id="{gid}" gradientUnits="userSpaceOnUse" '
                             f'x1="{x0}" y1="{y0}" x2="{x1}" y2="{y1}">{"".join(stops)}'
                             "</linearGradient>")
        else:
            cx, cy, r = p["radial"]
            self.defs.append(f'<radialGradient id="{gid}" gradientUnits="userSpaceOnUse" '
                             f'cx="{cx}" cy="{cy}" r="{r}">{"".join(stops)}</radialGradient>')
        return f'{prop}="url(#{gid})"'

    def add(self, item):
        """One look item as an SVG shape; returns its bounds, blur and stroke included."""
        if "circle" in item:
            cx, cy, r = item["circle"]
            shape = f'<circle cx="{cx}" cy="{cy}" r="{r}"'
            box = [cx - r, cy - r, cx + r, cy + r]
        elif "wedge" in item:
            cx, cy, r, a0, a1 = item["wedge"][:5]
            p0 = (cx + r * math.sin(math.radians(a0)), cy - r * math.cos(math.radians(a0)))
            p1 = (cx + r * math.sin(math.radians(a1)), cy - r * math.cos(math.radians(a1)))
            large = 1 if (a1 - a0) % 360 > 180 else 0
            shape = (f'<path d="M{cx},{cy} L{p0[0]:.2f},{p0[1]:.2f} '
                     f'A{r},{r} 0 {large} 1 {p1[0]:.2f},{p1[1]:.2f} Z"')
            box = [cx - r, cy - r, cx + r, cy + r]
        elif "poly" in item:
            pts = item["poly"]
            shape = '<polygon points="' + " ".join(f"{x},{y}" for x, y in pts) + '"'
            xs, ys = [x for x, _ in pts], [y for _, y in pts]
            box = [min(xs), min(ys), max(xs), max(ys)]
        else:
            raise ValueError(f"the icon cannot draw {item}")
        attrs = [self.paint(item["fill"], "fill") if item.get("fill") else 'fill="none"']
        grow = 0
        if "stroke" in item:
            width = item.get("strokeWidth", 2)
            attrs += [self.paint(item["stroke"], "stroke"), f'stroke-width="{width}"',
                      'stroke-linejoin="round"']
            grow += width / 2
        if item.get("blur"):
            fid = self.new_id("f")
            # The game softens an edge over about `blur` units: three deviations of a Gaussian.
            self.defs.append(f'<filter id="{fid}" x="-50%" y="-50%" width="200%" height="200%">'
                             f'<feGaussianBlur stdDeviation="{item["blur"] / 3:.2f}"/></filter>')
            attrs.append(f'filter="url(#{fid})"')
            grow += item["blur"]
        self.body.append(shape + " " + " ".join(attrs) + "/>")
        return [box[0] - grow, box[1] - grow, box[2] + grow, box[3] + grow]


def emblem():
    """The start screen's wheel about (0, 0), its emoji swapped for a star."""
    items = []
    for item in make_scene.mini_wheel(0, 0, RADIUS, None):
        if "text" in item:
            x, y, w, h = item["box"]
            item = star(x + w / 2, y + h / 2, w * 0.5, GOLD, stroke="#8a4b00", strokeWidth=3)
        items.append(item)
    return items


def write_svg(path):
    svg = Svg()
    boxes = [svg.add(item) for item in emblem()]
    x0, y0 = min(b[0] for b in boxes), min(b[1] for b in boxes)
    x1, y1 = max(b[2] for b in boxes), max(b[3] for b in boxes)
    side = max(x1 - x0, y1 - y0) + 4
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    view = f"{cx - side / 2:.1f} {cy - side / 2:.1f} {side:.1f} {side:.1f}"
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                "<!-- Made by scripts/make_icons.py from the start screen's wheel. -->\n"
                f'<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" '
                f'viewBox="{view}">\n<defs>\n' + "\n".join(svg.defs) + "\n</defs>\n"
                + "\n".join(svg.body) + "\n</svg>\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    svg = os.path.join(OUT, "roleta.svg")
    write_svg(svg)
    for size in SIZES:
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o",
                        os.path.join(OUT, f"roleta-{size}.png"), svg], check=True)


if __name__ == "__main__":
    main()
