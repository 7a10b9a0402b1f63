"""The custom wheel: ten slots the players write and picture, with their picker panels."""
import math

from scene.common import *  # noqa: F401,F403
from scene.facts import (CUSTOM_SLOTS, MAIN, SLOT_PICTURE_FRAMES, SLOT_PICTURES,
                         picture_frame_of)


# ---- custom wheel -----------------------------------------------------------------------------

SLOT_COLOURS = ["#ff5a5f", "#ffb627", "#2ec4b6", "#3d8bff", "#9b5de5", "#ff8c42", "#22c55e",
                "#ff3d8b", "#00bbf9", "#f15bb5"]
CUSTOM_R = 300       # the slots
CUSTOM_RIM = 326     # the gold rim round them
CUSTOM_BULBS = 314
CUSTOM_HUB = 44
CUSTOM_Y = 600       # the wheel's centre on the stage
# Along a slot, from the hub out: its name, its pencil, its picture. Each is a target of its
# own, spaced so that a finger picks one: the pencils of two slots side by side stand over a
# hundred stage pixels apart.
NAME_FROM, NAME_TO = 54, 184
PENCIL_AT = 208
PICTURE_AT = 262

# The pictures a slot can show, in the order of the slot picture's frames 2 on.
PICTURES = ["😀", "😎", "🤩", "😜", "🥳", "😇", "🤠", "👻", "🐶", "🐱", "🦊", "🐼", "🐸", "🦄",
            "🐵", "🐙", "🍕", "🍔", "🍩", "🍉", "🍓", "🌮", "🍦", "🍿", "⚽", "🎸", "🎤", "🎮",
            "🎲", "🚀", "🌈", "⭐", "🔥", "💎", "👑"]
assert len(PICTURES) == SLOT_PICTURES
# Slot k stands this far round the wheel from slot 1, and the wheel's frame f turns every slot on
# by as much again f - 1 times.
SLOT_ANGLE = 360 / CUSTOM_SLOTS


# A slot and a picker are written once in the scene, as templates, and copied with each slot's
# number k and what depends on it; the copies are named and checked as if written out.

def slot_template():
    # The slot's origin is the wheel's centre, so turning it moves it round the wheel.
    turn = [SLOT_ANGLE * (f - 1) for f in range(1, CUSTOM_SLOTS + 1)]
    half = math.radians(SLOT_ANGLE / 2)
    rim = [[round(CUSTOM_R * math.sin(a * half / 6), 1), round(-CUSTOM_R * math.cos(a * half / 6), 1)]
           for a in range(-6, 7)]
    name_len = NAME_TO - NAME_FROM
    return view("edite{k}", "edite{k}_{code}", 1, rotation="{rotation}",
                # Hit areas stay inside the slice, so a neighbour drawn later never takes a tap.
                turn=turn, hit=[-42, -CUSTOM_R + 10, 84, CUSTOM_R - 140], look=[
                    {"poly": [[0, 0]] + rim, "fill": "{fill}"},
                ], children=[
                    view("txtusuario1_{k}", y=-(NAME_FROM + NAME_TO) / 2, rotation=-90,
                         hit=[-name_len / 2, -20, name_len, 40], text="Jogador {k}",
                         textRef="slots/{i}", editable=True, maxChars=16, look=[
                             {"field": True, "upright": True,
                              "box": [-name_len / 2, -20, name_len, 40], "size": 26,
                              "color": "{ink}", "font": "body"}]),
                    view("ed1_{k}", y=-PENCIL_AT, hit=[-26, -26, 52, 52], look=[
                        {"circle": [0, 2, 22], "fill": alpha(SHADOW, 0.3), "blur": 4},
                        {"circle": [0, 0, 21], "fill": "#fffaf0", "stroke": "{edge}",
                         "strokeWidth": 2},
                        text("✏️", [-14, -14, 28, 28], 22, font="emoji")]),
                    view("fts{k}", "", SLOT_PICTURE_FRAMES, y=-PICTURE_AT, start="held",
                         hit=[-34, -34, 68, 68],
                         # The round button and its "+" stay upright while the slot turns:
                         # a "+" turned with the slot reads as a cross.
                         look=[{"circle": [0, 2, 33], "fill": alpha(SHADOW, 0.3), "blur": 5,
                                "still": True},
                               {"circle": [0, 0, 32], "fill": "#fffaf0", "stroke": "{edge}",
                                "strokeWidth": 3, "still": True},
                               text("+", [-28, -30, 56, 56], 44, INK, frames=[1], still=True)] +
                         [text(PICTURES[f - 2], [-24, -24, 48, 48], 40, font="emoji", frames=[f])
                          for f in range(2, SLOT_PICTURE_FRAMES + 1)]),
                ])


def slot_arguments(k):
    fill, ink = legible(SLOT_COLOURS[k - 1])
    return {"k": k, "i": k - 1, "code": 25 + k if k > 1 else 25, "rotation": SLOT_ANGLE * (k - 1),
            "fill": fill, "ink": ink, "edge": darken(fill, 0.3)}


# The picker's card, in the wheel's coordinates, and its grid of seven by five pictures.
CARD_X, CARD_Y, CARD_W, CARD_H = -310, -290, 620, 540
CELL_W, CELL_H = 86, 96


def choice_template():
    # The buttons tile the grid, so a tap on the card between pictures still picks one.
    return view("bnt{n}s1_{k}", "", 1, "{x}", "{y}", hit=[-CELL_W / 2, -CELL_H / 2, CELL_W, CELL_H],
                shown=False, look=[
                    {"circle": [0, 0, 38], "fill": "#ffffff22"},
                    text("{picture}", [-30, -30, 60, 60], 50, font="emoji")])


def picker_template():
    grid_x = (CARD_W - 7 * CELL_W) / 2
    choices = []
    for n in range(1, SLOT_PICTURES + 1):
        col, row = (n - 1) % 7, (n - 1) // 7
        choices.append({"n": n, "x": grid_x + CELL_W / 2 + col * CELL_W,
                        "y": 20 + CELL_H / 2 + row * CELL_H,
                        "picture": PICTURES[picture_frame_of(n) - 2]})
    buttons = [{"each": "choice", "with": choices}]
    # The last choice's number, small under the grid; drawn on the picker's card, so only while
    # the card (the backdrop) shows.
    buttons.append(view("txthighScore1_{k}", y=CARD_H - 24, x=CARD_W / 2, text="", look=[
        {"field": True, "box": [-100, -16, 200, 32], "size": 22, "color": "#ffffff88",
         "while": "roletaEdite/imgFts"}]))
    # The panel draws nothing itself: with its buttons hidden after a choice it leaves no trace;
    # the card behind an open picker is the backdrop's.
    return view("bnt1_{k}", "{kind}", 1, CARD_X, CARD_Y, shown=False, children=buttons)


def picker_arguments(k):
    return {"k": k, "kind": "bnt_edite_37" if k == 1 else f"bnt_edite{k}_{36 + k}"}


def custom_templates():
    return {"slot": slot_template(), "picker": picker_template(), "choice": choice_template()}


def custom_wheel():
    # The backdrop covers the whole stage, wherever the wheel's centre sits on it.
    top = -CUSTOM_Y
    children = [view("fundoEdite", hit=[-360, top, W, H], look=[
        rect(-360, top, W, H, radial(0, 0, 900, "#3a1466", "#1e0a3c", "#12062b")),
        text("ui/customWheel", [-200, top + 34, 400, 72], 50, GOLD, font="title", ref=True,
             shadow=alpha(SHADOW, 0.7), shadowOffset=[0, 4], shadowBlur=6)])]
    children.append(view("aro", look=[
        glow(0, 0, CUSTOM_RIM + 44, alpha("#ffd86b", 0.5)),
        *rim_look(CUSTOM_RIM, CUSTOM_R)]))
    children.append({"each": "slot",
                     "with": [slot_arguments(k) for k in range(1, CUSTOM_SLOTS + 1)]})
    children.append(view("centroEdite", look=hub_look(CUSTOM_HUB, "🎡")))
    children.append(lights("pisque2", CUSTOM_BULBS, 20))
    children.append(view("ponteiroEdite", look=pointer_look(CUSTOM_RIM, CUSTOM_R)))
    children.append(view("impede", hit=[-CUSTOM_R, -CUSTOM_R, 2 * CUSTOM_R, 2 * CUSTOM_R],
                         shown=False))
    buttons_y = CUSTOM_RIM + 104
    children.append(view("playEdite", "", 1, -176, buttons_y,
                         **spin_button_parts(GREEN, "play", "ui/spin")))
    children.append(view("pauseEdite", "", 1, 176, buttons_y,
                         **spin_button_parts(DARE, "stop", "ui/stop")))
    # The close arrow sits where the button that opened the wheel was, clear of the menu button.
    children.append(view("setaEdite", "", 1, 650 - 360, 70 - CUSTOM_Y, hit=[-46, -46, 92, 92],
                         look=round_button(40, GOLD) + [
                             poly([(8, -17), (-12, 0), (8, 17), (14, 11), (1, 0), (14, -11)],
                                  PLUM)]))
    children.append(view("imgFts", hit=[-360, top, W, H], shown=False, look=[
        rect(-360, top, W, H, "#000000aa"),
        rect(CARD_X, CARD_Y, CARD_W, CARD_H, NIGHT2, radius=28, stroke=GOLD, strokeWidth=4)]))
    children.append({"each": "picker",
                     "with": [picker_arguments(k) for k in range(1, CUSTOM_SLOTS + 1)]})
    return view("roletaEdite", "roletaeditavel_23", CUSTOM_SLOTS, 360, CUSTOM_Y, on=[MAIN],
                shown=False,
                children=children)
