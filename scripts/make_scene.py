#!/usr/bin/env python3
"""Writes assets/scene.json, the game's view tree, from the layout below.

The scene is layout data: names, frame counts, places, starting states, hit areas and looks. The
custom wheel's ten slots and their pickers are written once, as templates the game copies with
each slot's number (scripts/scene/custom.py), and every look item is one line (scripts/scene/dump.py).
Edit this file and run it again (python3 scripts/make_scene.py) rather than the JSON; with
--check it writes nothing and fails when the JSON is not what it makes (a test runs that). The
game's counts come from app/facts.hpp (scripts/scene/facts.py).
"""
import argparse
import math
import os
import sys

from scene.common import *  # noqa: F401,F403
from scene.custom import custom_templates, custom_wheel
from scene.dump import dumps
from scene.facts import (DARE_CARDS, GIFT_FRAMES, GIFTS, KNOW_CARDS, MAIN, PAGES, PRELOADER,
                         SCREENS, SLICE_ANGLE, SLICES, START, TRUTH_CARDS, WHEEL_WRAP_FRAME,
                         slice_angle)


# ---- main wheel -------------------------------------------------------------------------------

WHEEL_R = 282   # the slices
RIM_R = 308     # the gold rim round them, where the bulbs sit
BULBS_R = 296

# Per face: the slice colours by meaning, and the rim. The party face burns hotter.
FACE_STYLE = {
    False: {"truth": TRUTH, "dare": DARE, "know": KNOW, "fixed": (FIXED_A, FIXED_B),
            "rim": ("#fff1a8", GOLD, "#f29a1d"), "rim_edge": "#8a4b00"},
    True: {"truth": TRUTH2, "dare": DARE2, "know": KNOW, "fixed": (FIXED2_A, FIXED2_B),
           "rim": ("#ffd27a", "#ff6b2c", "#c3102e"), "rim_edge": "#5c0014"},
}


def slice_stops(c):
    """The colours a slice's gradient runs through, from the hub to the rim."""
    return [darken(c, 0.12), c, lighten(c, 0.08)]


def slice_colour(meaning, k, hot):
    """A slice's colour and the colour its label reads in on it."""
    style = FACE_STYLE[hot]
    if meaning == "fixed":
        a, b = style["fixed"]
        return legible(a if k % 2 else b, slice_stops)
    return legible(style[meaning], slice_stops)


def face():
    look = []
    for frame, (faces, hot) in enumerate(((FACE1, False), (FACE2, True)), start=1):
        style = FACE_STYLE[hot]
        on = [frame]
        # A glow round the rim: golden for everyone, fiery for the party.
        halo = "#ff5a1f" if hot else "#ffd86b"
        # Round parts stay still while the slices turn.
        look.append(circle(0, 0, RIM_R + 56, radial(0, 0, RIM_R + 56, *[alpha(halo, 0.8)] * 5,
                                                     alpha(halo, 0.55 if hot else 0.3),
                                                     alpha(halo, 0)), frames=on, still=True))
        look += rim_look(RIM_R, WHEEL_R, style["rim"], style["rim_edge"], frames=on, still=True)
        # The dark ground again under the slices, turning with them: where their edges meet,
        # not quite opaque, it shows as the still ground would, and the turning face is opaque
        # throughout, so that a frame need not lay what it covers.
        look.append(circle(0, 0, WHEEL_R, darken(style["rim"][1], 0.55), frames=on))
        for k in range(1, SLICES + 1):
            # Slice k sits where the pointer is when the face turns slice_angle(k) degrees.
            centre = -slice_angle(k)
            c, _ = slice_colour(faces[k - 1], k, hot)
            look.append({"wedge": [0, 0, WHEEL_R, centre - SLICE_ANGLE / 2,
                                   centre + SLICE_ANGLE / 2],
                         "fill": radial(0, 0, WHEEL_R, *slice_stops(c)),
                         "frames": on})
        # Thin light spokes between the slices, and a shade along the rim for depth.
        for k in range(SLICES):
            a = math.radians(SLICE_ANGLE * k)
            sx, sy = math.sin(a), -math.cos(a)
            nx, ny = -sy * 1.5, sx * 1.5
            look.append(poly([(60 * sx + nx, 60 * sy + ny), (WHEEL_R * sx + nx, WHEEL_R * sy + ny),
                              (WHEEL_R * sx - nx, WHEEL_R * sy - ny), (60 * sx - nx, 60 * sy - ny)],
                             alpha(WHITE, 0.55), frames=on))
        look.append(circle(0, 0, WHEEL_R - 8, None, frames=on, stroke=alpha(SHADOW, 0.18),
                           strokeWidth=16))
        labels = "slices2" if hot else "slices1"
        for k in range(1, SLICES + 1):
            centre = -slice_angle(k)
            _, ink = slice_colour(faces[k - 1], k, hot)
            rim = alpha(SHADOW, 0.45) if ink == WHITE else alpha(WHITE, 0.45)
            # Reads from the hub out to the rim; the renderer turns it over on the left half.
            look.append(text(f"{labels}/{k - 1}", [70, -25, 204, 50], 30, ink, ref=True,
                             frames=on, rotate=centre - 90, align="right", upright=True,
                             outline=rim, outlineWidth=2))
    children = [view(f"fatia{k}", rotation=-slice_angle(k) - 90) for k in range(1, SLICES + 1)]
    return view("rol1", "", 2, start="held", look=look, children=children)


def pointer_and_hub():
    """The pointer over the top of the wheel and the hub cap, which stay still as it turns."""
    return view("ponteiro", look=pointer_look(RIM_R, WHEEL_R) + hub_look(62, "🎉"))


PAGE_HEADERS = [3, 5, 6, 22, 24, 28, 30]
PANEL_Y = 405  # top of the result panel, in the wheel's coordinates
PANEL_H = 300
BUTTON_Y = 350
WHEEL_X, WHEEL_Y = 360, 455  # the wheel's centre on the stage
# The bottom of the stage is kept free for a banner advert (a 320 x 50 dp banner is about this
# many stage pixels high on a phone); the result panel ends above it.
BANNER_H = 100
assert WHEEL_Y + PANEL_Y + PANEL_H <= H - BANNER_H - 10


def pages():
    fixed = [p for p in range(1, PAGES + 1) if p not in PAGE_HEADERS]
    x, w = -346, 692
    return view("textos", "", PAGES, start="held", look=[
        soft_shadow(x, PANEL_Y, w, PANEL_H, 30, drop=10, blur=20, strength=0.6),
        rect(x, PANEL_Y, w, PANEL_H, linear(0, PANEL_Y, 0, PANEL_Y + PANEL_H, "#fffdf5", CREAM,
                                            "#ffe9bf"),
             radius=30, stroke=linear(0, PANEL_Y, 0, PANEL_Y + PANEL_H, "#ffe27a", "#f29a1d"),
             strokeWidth=6),
        text("pages", [x + 34, PANEL_Y + 24, w - 68, PANEL_H - 48], 42, INK, frames=fixed,
             ref=True),
        text("pages", [x + 30, PANEL_Y + 12, w - 60, 52], 32, INK, frames=PAGE_HEADERS, ref=True),
    ])


# Per deck: the card's colour and the icon of its kind.
CARD_STYLE = {
    "verdade": (TRUTH, "💬"), "conseq": (DARE, "🎭"), "conhece": (KNOW, "🧠"),
    "verdade2": (TRUTH2, "🤫"), "conseq2": (DARE2, "🔥"),
}


def card_stops(c):
    return [lighten(c, 0.12), c, darken(c, 0.22)]


def card(name, frames, header_ref, deck_ref):
    colour, icon = CARD_STYLE[name]
    colour, ink = legible(colour, card_stops)
    top, h = PANEL_Y + 68, PANEL_H - 84
    x, w = -318, 636
    return view(name, "", frames, shown=False, start="held", look=[
        soft_shadow(x, top, w, h, 24, drop=6, blur=12, strength=0.45),
        rect(x, top, w, h, linear(0, top, 0, top + h, *card_stops(colour)),
             radius=24, stroke=WHITE, strokeWidth=5),
        rect(x + 10, top + 8, w - 20, 42, under_white(darken(colour, 0.25)), radius=18),
        text(icon, [x + 18, top + 8, 42, 42], 32, font="emoji"),
        text(icon, [x + w - 60, top + 8, 42, 42], 32, font="emoji"),
        label(header_ref, [x + 66, top + 8, w - 132, 42], 27, WHITE, shadow=0.3),
        # Room all round, so a card of four lines never runs to the border.
        label(deck_ref, [x + 34, top + 60, w - 68, h - 74], 36, ink,
              shadow=0.45 if ink == WHITE else 0),
    ])


def spin_button(name, x, fill, icon, label_ref, shown=None):
    return view(name, "", 1, x, BUTTON_Y, shown=shown, **spin_button_parts(fill, icon, label_ref))


def main_wheel():
    children = [face(), lights("pisque", BULBS_R, 24), pointer_and_hub()]
    # Markers and probes have no look of their own: they only meet on the pointer row.
    children.append(view("q0", y=-10))
    for k in range(1, SLICES + 1):
        children.append(view(f"q{k}", y=400, shown=False))
    children.append(view("q01", y=-10))
    children.append(pages())
    children.append(card("verdade", TRUTH_CARDS, "ui/truth", "decks/verdade"))
    children.append(card("conseq", DARE_CARDS, "ui/dare", "decks/conseq"))
    children.append(card("conhece", KNOW_CARDS, "ui/know", "decks/conhece"))
    children.append(card("verdade2", TRUTH_CARDS, "ui/truth", "decks/verdade2"))
    children.append(card("conseq2", DARE_CARDS, "ui/dare", "decks/conseq2"))
    # Each mode's spin and stop buttons share one place; only one pair shows at a time.
    children.append(spin_button("bnt_play", -176, GREEN, "play", "ui/spin"))
    children.append(spin_button("bnt_pause", 176, DARE, "stop", "ui/stop"))
    children.append(spin_button("bnt_play2", -176, "#ff2e88", "play", "ui/spin", shown=False))
    children.append(spin_button("bnt_pause2", 176, "#ff7a1a", "stop", "ui/stop", shown=False))
    return view("roleta1", "rol1_4", WHEEL_WRAP_FRAME, WHEEL_X, WHEEL_Y, on=[MAIN],
                children=children)


# ---- top bar: mode switch, custom wheel button, menu ------------------------------------------

TOP_Y = 70


def mode_switch():
    w, h = 330, 76
    x, y = -w / 2, -h / 2
    calm = linear(0, y, 0, y + h, "#5b2a9a", NIGHT2, "#1f0c45")
    hot = linear(0, y, 0, y + h, "#ff5c7a", DARE2, "#8c0626")
    return view("setas01", "setas_passar_17", 2, 360, TOP_Y, on=[MAIN], look=[
        soft_shadow(x, y, w, h, h / 2, drop=5, blur=10),
        rect(x, y, w, h, calm, radius=h / 2, stroke=GOLD, strokeWidth=4, frames=[1]),
        rect(x, y, w, h, hot, radius=h / 2, stroke="#ffd27a", strokeWidth=4, frames=[2]),
        rect(x + 6, y + 5, w - 12, h * 0.46,
             linear(0, y + 5, 0, y + 5 + h * 0.46, alpha(WHITE, 0.22), alpha(WHITE, 0)),
             radius=h * 0.4),
        text("🎉", [x + 14, y + 14, 48, 48], 36, font="emoji", frames=[1]),
        text("🔥", [x + 14, y + 14, 48, 48], 36, font="emoji", frames=[2]),
        label("ui/mode1", [x + 66, y, w - 150, h], 31, GOLD, frames=[1]),
        label("ui/mode2", [x + 66, y, w - 150, h], 31, WHITE, frames=[2]),
        # Two dots tell which of the two modes is on.
        circle(x + w - 104, y + h - 12, 4, GOLD, frames=[1]),
        circle(x + w - 92, y + h - 12, 4, alpha(WHITE, 0.4), frames=[1]),
        circle(x + w - 104, y + h - 12, 4, alpha(WHITE, 0.4), frames=[2]),
        circle(x + w - 92, y + h - 12, 4, "#ffd27a", frames=[2]),
    ], children=[
        view("prox", hit=[-40, -40, 80, 80], x=w / 2 - 42, look=round_button(30, GOLD) + [
            poly([(-6, -15), (10, 0), (-6, 15), (-12, 10), (-1, 0), (-12, -10)], PLUM),
        ]),
    ])


def custom_button():
    return view("vlt", "", 1, 650, TOP_Y, on=[MAIN], hit=[-46, -46, 92, 92],
                look=round_button(40, KNOW) + [
                    text("🎡", [-28, -30, 56, 56], 42, font="emoji"),
                ])


def menu_row(name, icon, label_ref, y, fill, kind="", frames=1):
    """A row button of the open menu; a row of two frames shows each frame's icon and label."""
    w, h = 372, 80
    icons = icon if isinstance(icon, list) else [icon]
    labels = label_ref if isinstance(label_ref, list) else [label_ref]
    fill, ink = legible(fill, lambda c: [lighten(c, 0.2), c])
    look = [
        rect(-w / 2, -h / 2 + 4, w, h, darken(fill, 0.4), radius=h / 2),
        rect(-w / 2, -h / 2, w, h, linear(0, -h / 2, 0, h / 2, lighten(fill, 0.2), fill),
             radius=h / 2, stroke=alpha(WHITE, 0.8), strokeWidth=3),
        circle(-w / 2 + h / 2, 0, h / 2 - 8, alpha(WHITE, 0.9)),
    ]
    for f in range(1, frames + 1):
        on = [f] if frames > 1 else None
        look.append(text(icons[f - 1], [-w / 2 + 14, -h / 2 + 12, h - 28, h - 24], 38,
                         font="emoji", frames=on))
        look.append(label(labels[f - 1], [-w / 2 + h + 6, -h / 2, w - h - 26, h], 30, ink,
                          align="left", frames=on, shadow=0.45 if ink == WHITE else 0))
    return view(name, kind, frames, 230, y, on=[2], hit=[-w / 2, -h / 2, w, h], look=look,
                start="held" if frames > 1 else None)


MENU_X, MENU_Y, MENU_W, MENU_H = 20, 130, 420, 580


def menu():
    panel_x, panel_y, panel_w, panel_h = MENU_X, MENU_Y, MENU_W, MENU_H
    rows_y = [panel_y + 132 + 90 * i for i in range(4)]
    links_y = panel_y + panel_h - 72
    children = [
        # Over the whole stage, under the panel: a tap outside the open menu closes it.
        view("veuMenu", on=[2], hit=[0, 0, W, H]),
        view("fundoMenu", on=[2], hit=[0, 0, panel_w, panel_h], x=panel_x, y=panel_y, look=[
            soft_shadow(0, 0, panel_w, panel_h, 32, drop=10, blur=24, strength=0.7),
            rect(0, 0, panel_w, panel_h, linear(0, 0, 0, panel_h, "#4a1f86", NIGHT2, "#1a0a3a"),
                 radius=32, stroke=GOLD, strokeWidth=4),
            rect(16, 14, panel_w - 32, 70, alpha(WHITE, 0.07), radius=24),
            text("ui/title", [0, 14, panel_w, 70], 50, GOLD, font="title", ref=True,
                 shadow=alpha(SHADOW, 0.6), shadowOffset=[0, 3], shadowBlur=4),
            rect(40, links_y - panel_y - 50, panel_w - 80, 2, alpha(WHITE, 0.2)),
        ]),
    ]
    children.append(menu_row("sairapp", "🚪", "menu/exit", rows_y[0], DARE))
    children.append(menu_row("avale", "⭐", "menu/rate", rows_y[1], FIXED_A, kind="avaliar_12"))
    children.append(menu_row("privacidade", "🔒", "menu/privacy", rows_y[2], FIXED_B))
    # The sound switch: frame 1 while the game may play its sounds, frame 2 while it is quiet.
    children.append(menu_row("somMenu", ["🔊", "🔇"], ["menu/soundOn", "menu/soundOff"],
                             rows_y[3], KNOW, frames=2))
    # The five link buttons, a row of round ones under the list.
    for i, (name, icon, fill) in enumerate([("np", "📰", "#3d8bff"), ("you", "▶️", "#ff3d5a"),
                                            ("inst", "📷", "#c13584"), ("face", "👍", "#1877f2"),
                                            ("zap", "💬", GREEN)]):
        x = 230 + (i - 2) * 76
        children.append(view(name, "", 1, x, links_y, on=[2], hit=[-36, -36, 72, 72],
                             look=round_button(30, fill) + [
                                 text(icon, [-20, -22, 40, 40], 29, font="emoji")]))
    # What the game keeps and what the advertising service may collect, shown by "privacidade";
    # a tap anywhere puts it away.
    children.append(view("aviso", "", 1, panel_x, panel_y, on=[2], shown=False,
                         hit=[0, 0, panel_w, panel_h], look=[
        rect(0, 0, panel_w, panel_h, linear(0, 0, 0, panel_h, "#fffdf5", CREAM, "#ffe9bf"),
             radius=32, stroke=GOLD, strokeWidth=5),
        text("🔒", [20, 22, 56, 56], 40, font="emoji"),
        text("menu/privacy", [80, 20, panel_w - 100, 60], 36, INK, ref=True, align="left"),
        rect(24, 86, panel_w - 48, 2, alpha(INK, 0.15)),
        text("menu/privacyNote", [28, 104, panel_w - 56, panel_h - 220], 28, INK, ref=True),
        rect(110, panel_h - 96, 200, 64, FIXED_B, radius=32),
        text("menu/close", [110, panel_h - 96, 200, 64], 30, WHITE, ref=True),
    ], children=[view("veuAviso", hit=[-panel_x, -panel_y, W, H])]))
    children.append(view("voltando", "", 1, 70, TOP_Y, hit=[-46, -46, 92, 92],
                         look=round_button(40, GOLD) + [
                             rect(-19, -15, 38, 6, PLUM, radius=3),
                             rect(-19, -3, 38, 6, PLUM, radius=3),
                             rect(-19, 9, 38, 6, PLUM, radius=3)]))
    # The open menu dims the game behind it.
    return view("MenuMas", "Menu__21", 2, 0, 0, on=[MAIN], start="held", children=children,
                look=[rect(0, 0, W, H, alpha(SHADOW, 0.55), frames=[2])])


# ---- gift box ---------------------------------------------------------------------------------

GIFT_X, GIFT_Y = 650, 200  # the box pops up at the wheel's top right
# The offer's panel on the stage, over the wheel: the spin and stop buttons under it stay in
# view and in reach, since a spin puts the offer away.
OFFER_X, OFFER_Y = 40, 140
OFFER_W, OFFER_H = 640, 610


def gift():
    bounce = {2: 0.3, 3: 0.55, 4: 0.8, 5: 1.05, 6: 0.95, 7: 1.0}
    look = []
    for f in range(2, 14):
        s = bounce.get(f, 1.0)
        if f in (9, 10, 11, 12, 13):
            s = 1.0 + 0.04 * (1 - abs(f - 11) / 2)
        size = 110 * s
        look.append(glow(0, 0, size * 0.85, "#fff07a", frames=[f]))
        look.append(text("🎁", [-size / 2, -size / 2, size, size], size * 0.9, font="emoji",
                         frames=[f], rotate=(f - 11) * 3 if f >= 9 else 0))
        if f >= 8:
            turn = 20 * (f - 8)
            # Sparkles just off the box's corners, never over it.
            look.append(star(-size * 0.62, -size * 0.58, 9, WHITE, turn=turn, frames=[f]))
            look.append(star(size * 0.64, -size * 0.3, 7, "#fff07a", turn=-turn, frames=[f]))
    # The offer sits over the wheel, whatever the box's own place.
    ox, oy = OFFER_X - GIFT_X, OFFER_Y - GIFT_Y
    cx = ox + OFFER_W / 2
    take_y, leave_y = oy + 440, oy + 545
    children = [
        view("preExit", hit=[-70, -70, 140, 140], on=list(range(8, 14))),
        # Keeps taps off the top bar and the wheel while the offer or the gift shows; it dims
        # nothing, and the buttons below it stay free.
        view("bloqueioOferta", on=[14, 15], hit=[-GIFT_X, -GIFT_Y, W, OFFER_Y + OFFER_H + 4]),
        view("fundoOferta", on=[14, 15], x=ox, y=oy, look=[
            soft_shadow(0, 0, OFFER_W, OFFER_H, 34, drop=12, blur=26, strength=0.7),
            rect(0, 0, OFFER_W, OFFER_H, linear(0, 0, 0, OFFER_H, "#fffdf5", CREAM, "#ffe3a8"),
                 radius=34, stroke=linear(0, 0, 0, OFFER_H, "#ffe27a", "#f29a1d"),
                 strokeWidth=7),
        ]),
        # The offer's words, seen only while it is offered.
        view("textoOferta", on=[14], x=ox, y=oy, look=[
            glow(OFFER_W / 2, 195, 130, "#ffd23f"),
            text("🎁", [OFFER_W / 2 - 75, 120, 150, 150], 126, font="emoji"),
            text("offer/title", [30, 22, OFFER_W - 60, 76], 48, "#c2185b", font="title",
                 ref=True),
            text("offer/text", [40, 292, OFFER_W - 80, 96], 32, INK, ref=True),
        ]),
        view("anuncio1", hit=[-150, -48, 300, 96], x=cx, y=take_y, on=[14],
             look=pill(-150, -44, 300, 88, GREEN, depth=6) + [
                 label("offer/take", [-130, -44, 260, 88], 36)]),
        # One way out: "not now" on the offer, "close" on the gift, in the same place.
        view("preExit2", hit=[-120, -40, 240, 84], x=cx, y=leave_y, on=[14, 15],
             look=pill(-120, -36, 240, 72, FIXED_B, depth=5)),
        view("rotuloAgoraNao", on=[14], x=cx, y=leave_y,
             look=[label("offer/leave", [-110, -36, 220, 72], 30)]),
        view("rotuloFechar", on=[15], x=cx, y=leave_y,
             look=[label("offer/close", [-110, -36, 220, 72], 30)]),
        view("presentes", "", GIFTS, cx, oy + 190, on=[15], start="held", look=[
            item for g in range(GIFTS) for item in (
                glow(0, 0, 120, "#ffd23f", frames=[g + 1]),
                text(f"gifts/{g}/emoji", [-70, -70, 140, 140], 116, font="emoji", ref=True,
                     frames=[g + 1]),
                text(f"gifts/{g}/title", [-290, 108, 580, 60], 44, "#c2185b", font="title",
                     ref=True, frames=[g + 1]),
                text(f"gifts/{g}/text", [-280, 172, 560, 92], 30, INK, ref=True,
                     frames=[g + 1]))]),
    ]
    return view("presente", "presente_18", GIFT_FRAMES, GIFT_X, GIFT_Y, on=[MAIN], start="held", look=look,
                children=children)


# ---- screens ----------------------------------------------------------------------------------

BG = ("#5a1488", "#3a0d5e", "#230838")
PARTY = ["#ffd23f", "#ff5a5f", "#3d8bff", "#2ec4b6", "#ff8cc6", "#9b5de5", "#ffffff"]


def backdrop(frames, focus_y, rays_r):
    """A deep plum backdrop lit warm from behind the wheel, with rays and a little confetti."""
    return [
        rect(0, 0, W, H, radial(W / 2, focus_y, 1050, "#ffa24d", "#f0609a", "#a02a92", "#5a1488",
                                "#2c0a48", "#1e0633"), frames=frames),
        *rays(W / 2, focus_y, rays_r, 18, alpha("#ffe6a0", 0.08), frames=frames),
        *confetti(10, 10, W - 10, H - 10, 46, [alpha(c, 0.35) for c in PARTY], frames=frames),
    ]


def mini_wheel(cx, cy, r, frames):
    """The start screen's emblem: a small wheel of the game's colours, tilted a little."""
    colours = [DARE, FIXED_A, TRUTH, KNOW, FIXED_B, TRUTH2]
    items = [circle(cx, cy + 16, r + 16, alpha(SHADOW, 0.6), blur=24, frames=frames),
             circle(cx, cy, r + 14, linear(0, cy - r, 0, cy + r, "#fff1a8", GOLD, "#f29a1d"),
                    stroke="#8a4b00", strokeWidth=3, frames=frames)]
    for k in range(12):
        c = colours[k % len(colours)]
        items.append({"wedge": [cx, cy, r, 10 + 30 * k, 40 + 30 * k],
                      "fill": radial(cx, cy, r, darken(c, 0.3), c, lighten(c, 0.1)),
                      "frames": frames})
    for k in range(12):
        a = math.radians(10 + 30 * k)
        items.append(circle(cx + (r + 7) * math.sin(a), cy - (r + 7) * math.cos(a), 4.5,
                            "#fff6c0", frames=frames))
    items += [circle(cx, cy, r * 0.3, linear(0, cy - 40, 0, cy + 40, "#fff1a8", GOLD, "#e08a12"),
                     stroke="#8a4b00", strokeWidth=3, frames=frames),
              circle(cx, cy, r * 0.3 - 10, radial(cx - 8, cy - 10, r * 0.3, "#5a2184", PLUM),
                     frames=frames),
              text("🎉", [cx - 30, cy - 32, 60, 60], 44, font="emoji", frames=frames),
              poly([(cx - 24, cy - r - 40), (cx + 24, cy - r - 40), (cx, cy - r + 10)],
                   linear(cx - 24, 0, cx + 24, 0, "#ff8a7a", DARE2), stroke=WHITE,
                   strokeWidth=4, frames=frames)]
    return items


def title(box, size, frames):
    return text("ui/title", box, size, GOLD, font="title", frames=frames, ref=True,
                outline="#8a2b00", outlineWidth=5, shadow=alpha(SHADOW, 0.7),
                shadowOffset=[0, 8], shadowBlur=10)


def root():
    look = [
        # preloader
        *backdrop([PRELOADER], 470, 900),
        title([0, 330, W, 200], 150, [PRELOADER]),
        rect(106, 688, 508, 44, alpha(SHADOW, 0.6), radius=22, frames=[PRELOADER]),
        rect(110, 692, 500, 36, alpha(WHITE, 0.12), radius=18, frames=[PRELOADER]),
        text("ui/loading", [0, 760, W, 50], 30, CREAM, frames=[PRELOADER], ref=True),
        # start screen
        *backdrop([START], 720, 1100),
        title([0, 150, W, 260], 190, [START]),
        label("ui/tagline", [20, 410, W - 40, 60], 34, CREAM, frames=[START], shadow=0.6),
        *mini_wheel(360, 720, 170, [START]),
        # main screen: a warm halo and a soft shadow under the wheel, which stay still while
        # the face turns
        *backdrop([MAIN], WHEEL_Y, 1000),
        circle(WHEEL_X, WHEEL_Y + 16, RIM_R + 6, alpha(SHADOW, 0.7), blur=28, frames=[MAIN]),
    ]
    children = [
        view("bar_mc", x=110, y=692, on=[PRELOADER], scaleX=0, look=[
            rect(0, 0, 500, 36, linear(0, 0, 500, 0, "#ffe27a", GOLD, "#ff8c42"), radius=8),
            rect(4, 4, 492, 10, alpha(WHITE, 0.35), radius=5)]),
        view("loader_txt", x=0, y=590, on=[PRELOADER], text="0%", look=[
            {"field": True, "box": [0, 0, W, 80], "size": 60, "color": WHITE,
             "shadow": alpha(SHADOW, 0.6), "shadowOffset": [0, 4], "shadowBlur": 4}]),
        view("inicio", "", 1, 360, 1010, on=[START], hit=[-200, -66, 400, 140],
             look=[glow(0, 4, 230, alpha("#7dffb0", 0.6))] + pill(-200, -66, 400, 132, GREEN, depth=9) + [
                 circle(-130, 0, 40, alpha(WHITE, 0.95)),
                 poly([(-142, -20), (-108, 0), (-142, 20)], "#15803d", stroke="#15803d",
                      strokeWidth=5),
                 label("ui/start", [-80, -66, 250, 132], 62)]),
        main_wheel(),
        mode_switch(),
        custom_button(),
        view("som2", "", 2, on=[MAIN], start="held"),
        view("", "Mov_roleta1_16", 1, on=[MAIN]),
        view("CHpresente", "chama_presente_20", GIFT_FRAMES, on=[MAIN], start="held"),
        gift(),
        # Where the banner advert is drawn: above the game, under the overlays that dim it.
        view("anuncioFaixa", on=[MAIN]),
        custom_wheel(),
        menu(),
    ]
    return view("", "", SCREENS, children=children, look=look)


def scene_text():
    scene = {"stage": {"width": W, "height": H}, "templates": custom_templates(), "root": root()}
    return dumps(tidy(scene))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail when assets/scene.json is not what this makes")
    args = parser.parse_args()
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "scene.json")
    made = scene_text()
    if args.check:
        with open(out, encoding="utf-8") as f:
            if f.read() != made:
                sys.exit("assets/scene.json is not what scripts/make_scene.py makes: "
                         "run python3 scripts/make_scene.py and commit the result")
        return
    with open(out, "w", encoding="utf-8") as f:
        f.write(made)


if __name__ == "__main__":
    main()
