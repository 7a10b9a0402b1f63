"""Layout helpers and the palette shared by the parts of the scene.

Look items are described in app/look_items.hpp; the helpers below build them.
"""
import math

W, H = 720, 1280

# Palette
NIGHT = "#1c0b3a"
NIGHT2 = "#2a1257"
GOLD = "#ffd23f"
CREAM = "#fff6e0"
INK = "#2b1640"
WHITE = "#ffffff"
TRUTH = "#3d8bff"
DARE = "#ff5a5f"
KNOW = "#2ec4b6"
FIXED_A = "#ffb627"
FIXED_B = "#9b5de5"
TRUTH2 = "#ff3d8b"
DARE2 = "#e01e37"
FIXED2_A = "#ff8c42"
FIXED2_B = "#7b2cbf"
GREEN = "#22c55e"
PLUM = "#3a0d5e"
SHADOW = "#12002a"

# What each slice of the two faces leads to, slice 1 to 12.
FACE1 = ["fixed", "truth", "fixed", "dare", "know", "fixed", "fixed", "truth", "fixed", "dare",
         "know", "fixed"]
FACE2 = ["fixed", "truth", "fixed", "dare", "fixed", "fixed", "fixed", "truth", "fixed", "dare",
         "fixed", "fixed"]


# ---- colours ----------------------------------------------------------------------------------

def _rgba(c):
    c = c.lstrip("#")
    return [int(c[i:i + 2], 16) for i in (0, 2, 4)], (int(c[6:8], 16) if len(c) == 8 else 255)


def _hex(rgb, a=255):
    out = "#" + "".join(f"{max(0, min(255, round(v))):02x}" for v in rgb)
    return out + (f"{a:02x}" if a != 255 else "")


def mix(c1, c2, t):
    """c1 moved towards c2 by t (0 to 1); the alpha is c1's."""
    (a, alpha), (b, _) = _rgba(c1), _rgba(c2)
    return _hex([x + (y - x) * t for x, y in zip(a, b)], alpha)


def lighten(c, t):
    return mix(c, WHITE, t)


def darken(c, t):
    return mix(c, "#000000", t)


def alpha(c, a):
    """c with opacity a, 0 to 1."""
    rgb, _ = _rgba(c)
    return _hex(rgb, round(a * 255))


def _luminance(c):
    rgb, _ = _rgba(c)
    lin = [v / 255 / 12.92 if v / 255 <= 0.03928 else ((v / 255 + 0.055) / 1.055) ** 2.4 for v in rgb]
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]


def contrast(c1, c2):
    """The contrast ratio of two opaque colours, 1 to 21."""
    a, b = _luminance(c1), _luminance(c2)
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


# Every text on the wheels and cards stands out this much from whatever is behind it.
LEGIBLE = 4.6


def legible(base, stops=lambda c: [c]):
    """The colour nearest to base that white or ink text reads on, and that text colour.

    stops gives the colours a fill made from a candidate shows under the text (a gradient's
    stops); the text must stand out from each of them.
    """
    for step in range(0, 61):
        t = step / 100
        for candidate, ink in ((darken(base, t), WHITE), (lighten(base, t), INK)):
            if all(contrast(ink, s) >= LEGIBLE for s in stops(candidate)):
                return candidate, ink
    raise ValueError(f"no legible colour near {base}")


def under_white(c):
    """c darkened until white text reads on it."""
    for step in range(0, 101):
        d = darken(c, step / 100)
        if contrast(WHITE, d) >= LEGIBLE:
            return d
    return "#000000"


def linear(x0, y0, x1, y1, *colors):
    return {"linear": [x0, y0, x1, y1], "colors": list(colors)}


def radial(cx, cy, r, *colors):
    return {"radial": [cx, cy, r], "colors": list(colors)}


def tidy(value):
    """The scene with every number rounded to hundredths: a smaller file, quicker to read."""
    if isinstance(value, float):
        r = round(value, 2)
        return int(r) if r == int(r) else r
    if isinstance(value, list):
        return [tidy(v) for v in value]
    if isinstance(value, dict):
        # A key given None is not given at all (a null would be a malformed look item).
        return {k: tidy(v) for k, v in value.items() if v is not None}
    return value


# ---- views and items --------------------------------------------------------------------------

def view(name, kind="", frames=1, x=0, y=0, **kw):
    v = {"name": name}
    if kind:
        v["kind"] = kind
    v["frames"] = frames
    if x:
        v["x"] = x
    if y:
        v["y"] = y
    for key, value in kw.items():
        if value is not None:
            v[key] = value
    return v


def rect(x, y, w, h, fill, radius=0, frames=None, **kw):
    item = {"rect": [x, y, w, h], "fill": fill}
    if radius:
        item["radius"] = radius
    if frames:
        item["frames"] = frames
    item.update(kw)
    return item


def text(t, box, size, color=WHITE, font="body", frames=None, ref=False, **kw):
    item = {("textRef" if ref else "text"): t, "box": box, "size": size, "color": color,
            "font": font}
    if frames:
        item["frames"] = frames
    item.update(kw)
    return item


def circle(cx, cy, r, fill=None, frames=None, **kw):
    item = {"circle": [round(cx, 2), round(cy, 2), r]}
    if fill is not None:
        item["fill"] = fill
    if frames:
        item["frames"] = frames
    item.update(kw)
    return item


def poly(points, fill, frames=None, **kw):
    item = {"poly": [[round(x, 2), round(y, 2)] for x, y in points], "fill": fill}
    if frames:
        item["frames"] = frames
    item.update(kw)
    return item


def glow(cx, cy, r, color, frames=None):
    """A soft round light fading out to nothing at r."""
    return circle(cx, cy, r, radial(cx, cy, r, color, alpha(color, 0.45), alpha(color, 0)),
                  frames=frames)


def soft_shadow(x, y, w, h, radius, frames=None, drop=8, blur=18, color=SHADOW, strength=0.55):
    return rect(x, y + drop, w, h, alpha(color, strength), radius=radius, blur=blur,
                frames=frames)


def star(cx, cy, r, fill, points=5, inner=0.45, turn=0, frames=None, **kw):
    pts = []
    for i in range(points * 2):
        a = math.radians(turn + 180 * i / points)
        k = r if i % 2 == 0 else r * inner
        pts.append((cx + k * math.sin(a), cy - k * math.cos(a)))
    return poly(pts, fill, frames=frames, **kw)


def rays(cx, cy, r, count, color, turn=0, frames=None):
    """A sunburst, every other wedge of count around the centre, as one outline."""
    step = 360 / count
    pts = []
    for i in range(count):
        pts.append((cx, cy))
        for k in range(9):
            a = math.radians(turn + (i + 0.5 * k / 8) * step)
            pts.append((cx + r * math.sin(a), cy - r * math.cos(a)))
    return [poly(pts, color, frames=frames)]


def confetti(x0, y0, x1, y1, count, colors, seed=7, frames=None, size=(4, 9)):
    """Dots and little stars scattered over a box, the same every run."""
    items = []
    state = seed
    for i in range(count):
        state = (state * 1103515245 + 12345) % (1 << 31)
        x = x0 + (state % 10000) / 10000 * (x1 - x0)
        state = (state * 1103515245 + 12345) % (1 << 31)
        y = y0 + (state % 10000) / 10000 * (y1 - y0)
        state = (state * 1103515245 + 12345) % (1 << 31)
        s = size[0] + (state % 100) / 100 * (size[1] - size[0])
        c = colors[i % len(colors)]
        if i % 3 == 0:
            items.append(star(x, y, s * 1.3, c, turn=(state % 72), frames=frames))
        else:
            items.append(circle(x, y, round(s / 2, 1), c, frames=frames))
    return items


def pill(x, y, w, h, fill, frames=None, stroke=WHITE, depth=7):
    """A glossy rounded button body: a darker lip below, a gradient face and a sheen on top."""
    r = h / 2
    return [
        soft_shadow(x, y + depth, w, h, r, frames=frames, drop=6, blur=14, strength=0.5),
        rect(x, y + depth, w, h, darken(fill, 0.35), radius=r, frames=frames),
        rect(x, y, w, h, linear(0, y, 0, y + h, lighten(fill, 0.22), fill, darken(fill, 0.12)),
             radius=r, frames=frames, stroke=stroke, strokeWidth=4),
        rect(x + 5, y + 4, w - 10, h * 0.48,
             linear(0, y + 4, 0, y + 4 + h * 0.48, alpha(WHITE, 0.32), alpha(WHITE, 0.0)),
             radius=h * 0.45, frames=frames),
    ]


def label(t, box, size, color=WHITE, ref=True, frames=None, shadow=0.45, **kw):
    """Bold text with a soft dark shadow, readable on any bright colour."""
    extra = {"shadow": alpha(SHADOW, shadow), "shadowOffset": [0, 3], "shadowBlur": 3} if shadow \
        else {}
    extra.update(kw)
    return text(t, box, size, color, ref=ref, frames=frames, **extra)


def button(name, x, y, w, h, fill, label_ref, size=34, color=WHITE, shown=None, on=None,
           kind=""):
    return view(name, kind, 1, x, y, shown=shown, on=on, hit=[-w / 2, -h / 2, w, h], look=(
        pill(-w / 2, -h / 2, w, h, fill) +
        [label(label_ref, [-w / 2 + 16, -h / 2, w - 32, h], size, color)]))


def round_button(r, fill, stroke=WHITE):
    """A round glossy button face of radius r at the view's origin."""
    return [
        circle(0, 6, r, alpha(SHADOW, 0.5), blur=10),
        circle(0, 4, r, darken(fill, 0.35)),
        circle(0, 0, r, linear(0, -r, 0, r, lighten(fill, 0.25), fill, darken(fill, 0.1)),
               stroke=stroke, strokeWidth=4),
        {"rect": [-r * 0.7, -r * 0.86, r * 1.4, r * 0.8],
         "fill": linear(0, -r * 0.86, 0, -r * 0.06, alpha(WHITE, 0.4), alpha(WHITE, 0)),
         "radius": r * 0.4},
    ]


def lights(name, radius, count, frames=8):
    """Bulbs round a wheel's rim: a chase of lit pairs that moves one bulb each frame."""
    look = []
    for i in range(count):
        a = math.radians(360 * i / count)
        cx, cy = round(radius * math.sin(a), 1), round(-radius * math.cos(a), 1)
        lit = [f for f in range(1, frames + 1) if (i + f) % 4 < 2]
        dim = [f for f in range(1, frames + 1) if f not in lit]
        look.append(glow(cx, cy, 20, "#fff2a8", frames=lit))
        look.append(circle(cx, cy, 8, radial(cx - 2, cy - 2, 9, WHITE, "#fff6b0", "#ffc83d"),
                           frames=lit, stroke="#b86b00", strokeWidth=1.5))
        look.append(circle(cx, cy, 7, radial(cx - 2, cy - 2, 8, "#ffcf70", "#c77a12", "#8a4a08"),
                           frames=dim, stroke="#6e3a05", strokeWidth=1.5))
    return view(name, "", frames, start="held", look=look)


# ---- the wheels' shared parts -------------------------------------------------------------------

def pointer_look(rim_r, wheel_r):
    """A red pin over the top of a wheel, its tip at the slices' edge: the label of the slice
    under it, which ends near the rim, is read whole."""
    top = -rim_r - 20
    tip = -wheel_r + 2
    body = [(-24, top + 8), (-18, top - 6), (-7, top - 13), (7, top - 13), (18, top - 6),
            (24, top + 8), (7, tip - 12), (0, tip), (-7, tip - 12)]
    return [
        poly([(x, y + 6) for x, y in body], alpha(SHADOW, 0.55), blur=8),
        poly(body, linear(-24, 0, 24, 0, "#ff8a7a", DARE2, "#a3001b"), stroke=WHITE,
             strokeWidth=4),
        circle(0, top, 7, radial(-2, top - 2, 8, WHITE, "#ffe3a0")),
    ]


def hub_look(hub, icon):
    """The gold hub cap at a wheel's centre, a plum button with an emoji on it."""
    return [
        circle(0, 8, hub + 4, alpha(SHADOW, 0.5), blur=12),
        circle(0, 0, hub, linear(0, -hub, 0, hub, "#fff1a8", GOLD, "#e08a12"),
               stroke="#8a4b00", strokeWidth=3),
        circle(0, 0, hub - 12, radial(-10, -14, hub, "#5a2184", PLUM, SHADOW),
               stroke=alpha(WHITE, 0.35), strokeWidth=2),
        text(icon, [-hub * 0.55, -hub * 0.58, hub * 1.1, hub * 1.1], hub * 0.84, font="emoji"),
    ]


def rim_look(rim_r, wheel_r, colours=("#fff1a8", GOLD, "#f29a1d"), edge="#8a4b00", frames=None,
             still=None):
    """A wheel's gold rim, with a fine light line inside it and a dark ground under the slices."""
    top, mid, low = colours
    return [
        circle(0, 0, rim_r, linear(0, -rim_r, 0, rim_r, top, mid, low), frames=frames,
               stroke=edge, strokeWidth=3, still=still),
        circle(0, 0, rim_r - 7, None, frames=frames, stroke=alpha(WHITE, 0.45), strokeWidth=2,
               still=still),
        circle(0, 0, wheel_r + 3, darken(mid, 0.55), frames=frames, still=still),
    ]


def spin_button_parts(fill, icon, label_ref, w=280, h=96):
    """A spin or stop button: a pill with a round play or stop sign and its label."""
    look = pill(-w / 2, -h / 2, w, h, fill)
    look.append(circle(-w / 2 + 50, 0, 30, alpha(WHITE, 0.95)))
    if icon == "play":
        look.append(poly([(-w / 2 + 42, -15), (-w / 2 + 66, 0), (-w / 2 + 42, 15)],
                         darken(fill, 0.2), stroke=darken(fill, 0.2), strokeWidth=4))
    else:
        look.append(rect(-w / 2 + 37, -13, 26, 26, darken(fill, 0.2), radius=5))
    look.append(label(label_ref, [-w / 2 + 88, -h / 2, w - 104, h], 42))
    return {"hit": [-w / 2, -h / 2, w, h + 8], "look": look}
