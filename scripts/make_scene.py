#!/usr/bin/env python3
"""Writes assets/scene.json, the game's view tree, from the layout below.

The scene is layout data: names, frame counts, places, starting states, hit areas and looks.
Edit this file and run it again (python3 scripts/make_scene.py) rather than the JSON.
"""
import json
import math
import os

from scene.common import *  # noqa: F401,F403
from scene.custom import custom_wheel


# ---- main wheel -------------------------------------------------------------------------------

WHEEL_R = 290


def slice_colour(meaning, k, hot):
    if meaning == "truth":
        return TRUTH2 if hot else TRUTH
    if meaning == "dare":
        return DARE2 if hot else DARE
    if meaning == "know":
        return KNOW
    a, b = (FIXED2_A, FIXED2_B) if hot else (FIXED_A, FIXED_B)
    return a if k % 2 else b


def face():
    look = [{"circle": [0, 0, WHEEL_R + 14], "fill": GOLD}]
    children = []
    for frame, (faces, hot) in enumerate(((FACE1, False), (FACE2, True)), start=1):
        for k in range(1, 13):
            # Slice k sits where the pointer is when the face turns 15 + 30 (k - 1) degrees.
            centre = -(15 + 30 * (k - 1))
            look.append({"wedge": [0, 0, WHEEL_R, centre - 15, centre + 15],
                         "fill": slice_colour(faces[k - 1], k, hot), "frames": [frame]})
    for k in range(1, 13):
        centre = -(15 + 30 * (k - 1))
        children.append(view(f"fatia{k}", rotation=centre - 90, look=[
            text(f"slices1/{k - 1}", [70, -24, 200, 48], 30, frames=[1], ref=True,
                 align="right"),
            text(f"slices2/{k - 1}", [70, -24, 200, 48], 30, frames=[2], ref=True,
                 align="right"),
        ]))
    look.append({"circle": [0, 0, 70], "fill": GOLD})
    look.append({"circle": [0, 0, 58], "fill": NIGHT2})
    look.append(text("🎉", [-40, -40, 80, 80], 56, font="emoji"))
    return view("rol1", "", 2, start="held", look=look, children=children)


PAGE_HEADERS = [3, 5, 6, 22, 24, 28, 30]
PANEL_Y = 420  # top of the result panel, in the wheel's coordinates
PANEL_H = 300


def pages():
    fixed = [p for p in range(1, 32) if p not in PAGE_HEADERS]
    return view("textos", "", 31, start="held", look=[
        rect(-340, PANEL_Y + 6, 680, PANEL_H, "#00000055", radius=28),
        rect(-340, PANEL_Y, 680, PANEL_H, CREAM, radius=28, stroke=GOLD, strokeWidth=6),
        text("pages", [-310, PANEL_Y + 20, 620, PANEL_H - 40], 40, INK, frames=fixed, ref=True),
        text("pages", [-310, PANEL_Y + 14, 620, 50], 30, INK, frames=PAGE_HEADERS, ref=True),
    ])


def card(name, frames, colour, header_ref, deck_ref):
    top = PANEL_Y + 70
    return view(name, "", frames, shown=False, start="held", look=[
        rect(-300, top, 600, PANEL_H - 90, colour, radius=22, stroke=WHITE, strokeWidth=5),
        text(header_ref, [-280, top + 8, 560, 40], 26, WHITE, ref=True),
        text(deck_ref, [-280, top + 48, 560, PANEL_H - 150], 36, WHITE, ref=True),
    ])


def main_wheel():
    children = [face(), lights("pisque", WHEEL_R + 2, 24)]
    children.append(view("ponteiro", look=[
        {"poly": [[-30, -WHEEL_R - 40], [30, -WHEEL_R - 40], [0, -WHEEL_R + 22]],
         "fill": WHITE},
        {"poly": [[-22, -WHEEL_R - 34], [22, -WHEEL_R - 34], [0, -WHEEL_R + 10]], "fill": DARE},
    ]))
    # Markers and probes have no look of their own: they only meet on the pointer row.
    children.append(view("q0", y=-10))
    for k in range(1, 13):
        children.append(view(f"q{k}", y=400, shown=False))
    children.append(view("q01", y=-10))
    children.append(pages())
    children.append(card("verdade", 50, TRUTH, "ui/truth", "decks/verdade"))
    children.append(card("conseq", 41, DARE, "ui/dare", "decks/conseq"))
    children.append(card("conhece", 50, KNOW, "ui/know", "decks/conhece"))
    children.append(card("verdade2", 50, TRUTH2, "ui/truth", "decks/verdade2"))
    children.append(card("conseq2", 41, DARE2, "ui/dare", "decks/conseq2"))
    children.append(button("bnt_play", -170, 350, 290, 96, "#22c55e", "ui/spin", 40))
    children.append(button("bnt_pause", 170, 350, 290, 96, DARE, "ui/stop", 40))
    children.append(button("bnt_play2", -170, 350, 290, 96, TRUTH2, "ui/spin", 40, shown=False))
    children.append(button("bnt_pause2", 170, 350, 290, 96, "#ff8c42", "ui/stop", 40,
                           shown=False))
    return view("roleta1", "rol1_4", 14, 360, 470, on=[3], children=children)


# ---- top bar: mode switch, custom wheel button, menu ------------------------------------------

def mode_switch():
    return view("setas01", "setas_passar_17", 2, 360, 70, on=[3], look=[
        rect(-150, -36, 300, 72, NIGHT2, radius=36, stroke=GOLD, strokeWidth=4),
        text("ui/mode1", [-130, -36, 200, 72], 30, GOLD, frames=[1], ref=True),
        text("ui/mode2", [-130, -36, 200, 72], 30, "#ff8cc6", frames=[2], ref=True),
    ], children=[
        view("prox", hit=[-36, -36, 72, 72], x=110, look=[
            {"circle": [0, 0, 30], "fill": GOLD},
            {"poly": [[-8, -16], [14, 0], [-8, 16]], "fill": NIGHT},
        ]),
    ])


def custom_button():
    return view("vlt", "", 1, 650, 70, on=[3], hit=[-46, -46, 92, 92], look=[
        {"circle": [0, 0, 42], "fill": KNOW, "stroke": WHITE, "strokeWidth": 4},
        text("🎡", [-30, -30, 60, 60], 44, font="emoji"),
    ])


def menu():
    links = [("sairapp", "🚪", "menu/exit"), ("avale", "⭐", "menu/rate"),
             ("privacidade", "🔒", "menu/privacy"), ("np", "📰", None), ("you", "▶️", None),
             ("inst", "📷", None), ("face", "👍", None), ("zap", "💬", None)]
    children = [
        view("fundoMenu", on=[2], hit=[0, 0, 420, 700], x=20, y=130, look=[
            rect(0, 0, 420, 700, NIGHT2, radius=30, stroke=GOLD, strokeWidth=4)]),
    ]
    for i, (name, icon, label) in enumerate(links):
        col, row = i % 2, i // 2
        x, y = 125 + col * 210, 230 + row * 160
        look = [{"circle": [0, 0, 56], "fill": GOLD if i < 2 else FIXED_B},
                text(icon, [-34, -34, 68, 68], 50, font="emoji")]
        if label:
            look.append(text(label, [-100, 60, 200, 40], 24, WHITE, ref=True))
        children.append(view(name, "avaliar_12" if name == "avale" else "", 1, x, y, on=[2],
                             hit=[-60, -60, 120, 120], look=look))
    # What the game keeps and what the advertising service may collect, shown by "privacidade".
    children.append(view("aviso", "", 1, 20, 130, on=[2], shown=False, hit=[0, 0, 420, 700], look=[
        rect(0, 0, 420, 700, CREAM, radius=30, stroke=GOLD, strokeWidth=4),
        text("menu/privacy", [20, 20, 380, 60], 34, INK, ref=True),
        text("menu/privacyNote", [20, 90, 380, 520], 28, INK, ref=True),
        text("menu/close", [20, 620, 380, 60], 30, FIXED_B, ref=True),
    ]))
    children.append(view("voltando", "", 1, 70, 70, hit=[-46, -46, 92, 92], look=[
        {"circle": [0, 0, 42], "fill": GOLD, "stroke": WHITE, "strokeWidth": 4},
        rect(-20, -16, 40, 6, NIGHT, radius=3), rect(-20, -3, 40, 6, NIGHT, radius=3),
        rect(-20, 10, 40, 6, NIGHT, radius=3),
    ]))
    return view("MenuMas", "Menu__21", 2, 0, 0, on=[3], start="held", children=children)


# ---- gift box ---------------------------------------------------------------------------------

def gift():
    bounce = {2: 0.3, 3: 0.55, 4: 0.8, 5: 1.05, 6: 0.95, 7: 1.0}
    look = []
    for f in range(2, 16):
        s = bounce.get(f, 1.0)
        if f in (9, 10, 11, 12, 13):
            s = 1.0 + 0.04 * (1 - abs(f - 11) / 2)
        if f >= 14:
            continue
        size = 110 * s
        look.append(text("🎁", [-size / 2, -size / 2, size, size], size * 0.9, font="emoji",
                         frames=[f]))
    children = [
        view("preExit", hit=[-70, -70, 140, 140], on=list(range(8, 14))),
        view("fundoOferta", on=[14, 15], x=-610, y=-620, look=[
            rect(0, 0, 660, 520, CREAM, radius=30, stroke=GOLD, strokeWidth=6),
            text("offer/title", [30, 20, 600, 70], 44, INK, ref=True, frames=[14]),
            text("offer/text", [30, 100, 600, 120], 32, INK, ref=True, frames=[14]),
        ]),
        view("preExit2", hit=[-80, -40, 160, 80], x=-440, y=-180, on=[14, 15], look=[
            rect(-80, -40, 160, 80, FIXED_B, radius=40),
            text("offer/leave", [-75, -40, 150, 80], 28, WHITE, ref=True)]),
        view("anuncio1", hit=[-100, -40, 200, 80], x=-170, y=-180, on=[14, 15], look=[
            rect(-100, -40, 200, 80, "#22c55e", radius=40),
            text("offer/take", [-95, -40, 190, 80], 30, WHITE, ref=True)]),
        view("presentes", "", 10, -280, -440, on=[15], start="held", look=[
            item for g in range(10) for item in (
                text(f"gifts/{g}/emoji", [-60, -60, 120, 120], 100, font="emoji", ref=True,
                     frames=[g + 1]),
                text(f"gifts/{g}/title", [-300, 70, 600, 50], 38, INK, ref=True, frames=[g + 1]),
                text(f"gifts/{g}/text", [-300, 120, 600, 80], 28, INK, ref=True,
                     frames=[g + 1]))]),
    ]
    return view("presente", "presente_18", 15, 640, 1070, on=[3], start="held", look=look,
                children=children)


# ---- screens ----------------------------------------------------------------------------------

def root():
    look = [
        rect(0, 0, W, H, NIGHT),
        rect(0, 0, W, 420, NIGHT2, frames=[1, 2]),
        # preloader
        text("ui/title", [0, 380, W, 160], 120, GOLD, font="title", frames=[1], ref=True),
        text("ui/loading", [0, 780, W, 50], 30, CREAM, frames=[1], ref=True),
        rect(110, 690, 500, 40, "#ffffff22", radius=20, frames=[1]),
        # start screen
        text("ui/title", [0, 300, W, 220], 170, GOLD, font="title", frames=[2], ref=True),
        text("ui/tagline", [60, 530, W - 120, 80], 34, CREAM, frames=[2], ref=True),
        text("🎡", [260, 640, 200, 200], 170, font="emoji", frames=[2]),
    ]
    children = [
        view("bar_mc", x=110, y=690, on=[1], scaleX=0, look=[rect(0, 0, 500, 40, GOLD, radius=20)]),
        view("loader_txt", x=0, y=600, on=[1], text="0%", look=[
            {"field": True, "box": [0, 0, W, 80], "size": 56, "color": WHITE}]),
        button("inicio", 360, 1000, 380, 120, "#22c55e", "ui/start", 56, on=[2]),
        main_wheel(),
        mode_switch(),
        custom_button(),
        view("som2", "", 2, on=[3], start="held"),
        view("", "Mov_roleta1_16", 1, on=[3]),
        view("CHpresente", "chama_presente_20", 15, on=[3], start="held"),
        gift(),
        custom_wheel(),
        menu(),
    ]
    return view("", "", 3, children=children, look=look)


def main():
    scene = {"stage": {"width": W, "height": H}, "root": root()}
    out = os.path.join(os.path.dirname(__file__), "..", "assets", "scene.json")
    with open(out, "w", encoding="utf-8") as f:
        json.dump(scene, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
