"""Layout helpers and the palette shared by the parts of the scene."""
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

# What each slice of the two faces leads to, slice 1 to 12.
FACE1 = ["fixed", "truth", "fixed", "dare", "know", "fixed", "fixed", "truth", "fixed", "dare",
         "know", "fixed"]
FACE2 = ["fixed", "truth", "fixed", "dare", "fixed", "fixed", "fixed", "truth", "fixed", "dare",
         "fixed", "fixed"]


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


def button(name, x, y, w, h, fill, label_ref, size=34, color=WHITE, shown=None, on=None,
           kind=""):
    return view(name, kind, 1, x, y, shown=shown, on=on, hit=[-w / 2, -h / 2, w, h], look=[
        rect(-w / 2 + 4, -h / 2 + 8, w, h, "#00000055", radius=h / 2),
        rect(-w / 2, -h / 2, w, h, fill, radius=h / 2, stroke=WHITE, strokeWidth=4),
        text(label_ref, [-w / 2 + 10, -h / 2, w - 20, h], size, color, ref=True),
    ])


def lights(name, radius, count, frames=8):
    look = []
    for i in range(count):
        a = math.radians(360 * i / count)
        cx, cy = round(radius * math.sin(a), 1), round(-radius * math.cos(a), 1)
        lit = [f for f in range(1, frames + 1) if (i % 2 == 0) == (f <= frames // 2)]
        look.append({"circle": [cx, cy, 9], "fill": "#fff3b0"})
        look.append({"circle": [cx, cy, 7], "fill": "#ffffff", "frames": lit})
        look.append({"circle": [cx, cy, 12], "fill": "#fff6a855", "frames": lit})
    return view(name, "", frames, start="held", look=look)


