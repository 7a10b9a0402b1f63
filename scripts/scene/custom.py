"""The custom wheel: ten slots the players write and picture, with their picker panels."""
import math

from scene.common import *  # noqa: F401,F403


# ---- custom wheel -----------------------------------------------------------------------------

SLOT_COLOURS = ["#ff5a5f", "#ffb627", "#2ec4b6", "#3d8bff", "#9b5de5", "#ff8c42", "#22c55e",
                "#ff3d8b", "#00bbf9", "#f15bb5"]
CUSTOM_R = 300
CUSTOM_Y = 620  # the wheel's centre on the stage

# The 35 pictures a slot can show, in the order of the slot picture's frames 2 to 36.
PICTURES = ["😀", "😎", "🤩", "😜", "🥳", "😇", "🤠", "👻", "🐶", "🐱", "🦊", "🐼", "🐸", "🦄",
            "🐵", "🐙", "🍕", "🍔", "🍩", "🍉", "🍓", "🌮", "🍦", "🍿", "⚽", "🎸", "🎤", "🎮",
            "🎲", "🚀", "🌈", "⭐", "🔥", "💎", "👑"]
# Choice n shows frame M(n) of the slot's picture.
CHOICE_FRAME = [23, 26, 20, 27, 21, 31, 22, 18, 8, 28, 10, 19, 24, 36, 12, 35, 16, 9, 30, 33, 15,
                29, 7, 11, 13, 6, 17, 3, 14, 34, 5, 32, 25, 2, 4]


def slot(k):
    # The slot's origin is the wheel's centre, so turning it moves it round the wheel.
    turn = [36 * (f - 1) for f in range(1, 11)]
    half = math.radians(18)
    rim = [[round(CUSTOM_R * math.sin(a * half / 6), 1), round(-CUSTOM_R * math.cos(a * half / 6), 1)]
           for a in range(-6, 7)]
    return view(f"edite{k}", f"edite{k}_{25 + k if k > 1 else 25}", 1, rotation=36 * (k - 1),
                # Hit areas stay inside the slice, so a neighbour drawn later never takes a tap.
                turn=turn, hit=[-42, -CUSTOM_R + 10, 84, CUSTOM_R - 140], look=[
                    {"poly": [[0, 0]] + rim, "fill": SLOT_COLOURS[k - 1]},
                ], children=[
                    view(f"txtusuario1_{k}", y=-160, rotation=-90, hit=[-65, -20, 130, 40],
                         text=f"Jogador {k}", textRef=f"slots/{k - 1}", editable=True,
                         maxChars=16, look=[
                             {"field": True, "upright": True, "box": [-65, -20, 130, 40], "size": 26,
                              "color": WHITE, "font": "body"}]),
                    view(f"ed1_{k}", y=-72, hit=[-20, -20, 40, 40], look=[
                        {"circle": [0, 0, 19], "fill": "#ffffffcc"},
                        text("✏️", [-13, -13, 26, 26], 22, font="emoji")]),
                    view(f"fts{k}", "", 36, y=-250, start="held", hit=[-36, -36, 72, 72],
                         look=[{"circle": [0, 0, 34], "fill": "#ffffff55"},
                               text("+", [-30, -30, 60, 60], 44, WHITE, frames=[1])] +
                         [text(PICTURES[f - 2], [-30, -30, 60, 60], 50, font="emoji", frames=[f])
                          for f in range(2, 37)]),
                ])


def picker(k):
    buttons = []
    for n in range(1, 36):
        col, row = (n - 1) % 7, (n - 1) // 7
        buttons.append(view(f"bnt{n}s1_{k}", "", 1, 52 + col * 86, 70 + row * 96,
                            hit=[-40, -40, 80, 80], shown=False, look=[
                                {"circle": [0, 0, 38], "fill": "#ffffff22"},
                                text(PICTURES[CHOICE_FRAME[n - 1] - 2], [-30, -30, 60, 60], 50,
                                     font="emoji")]))
    # The last choice's number, small under the grid: the panel stays shown after a choice.
    # Drawn on the picker's card, so only while the card (the backdrop) shows.
    buttons.append(view(f"txthighScore1_{k}", y=505, x=310, text="", look=[
        {"field": True, "box": [-100, -16, 200, 32], "size": 22, "color": "#ffffff88",
         "while": "roletaEdite/imgFts"}]))
    kind = "bnt_edite_37" if k == 1 else f"bnt_edite{k}_{36 + k}"
    # The panel draws nothing itself: with its buttons hidden after a choice it leaves no trace;
    # the card behind an open picker is the backdrop's.
    return view(f"bnt1_{k}", kind, 1, -310, -290, shown=False, children=buttons)


def custom_wheel():
    # The backdrop covers the whole stage, wherever the wheel's centre sits on it.
    top = -CUSTOM_Y
    children = [view("fundoEdite", hit=[-360, top, W, H], look=[rect(-360, top, W, H, "#12062bee")])]
    children += [view("aro", look=[{"circle": [0, 0, CUSTOM_R + 16], "fill": GOLD}])]
    children += [slot(k) for k in range(1, 11)]
    children.append(view("centroEdite", look=[{"circle": [0, 0, 60], "fill": GOLD},
                                              {"circle": [0, 0, 48], "fill": NIGHT2}]))
    children.append(lights("pisque2", CUSTOM_R + 8, 20))
    children.append(view("ponteiroEdite", look=[
        {"poly": [[-28, -CUSTOM_R - 44], [28, -CUSTOM_R - 44], [0, -CUSTOM_R + 14]],
         "fill": WHITE}]))
    children.append(view("impede", hit=[-CUSTOM_R, -CUSTOM_R, 2 * CUSTOM_R, 2 * CUSTOM_R],
                         shown=False))
    children.append(button("playEdite", -170, 420, 290, 96, "#22c55e", "ui/spin", 40))
    children.append(button("pauseEdite", 170, 420, 290, 96, DARE, "ui/stop", 40))
    # The close arrow sits where the button that opened the wheel was, clear of the menu button.
    children.append(view("setaEdite", "", 1, 650 - 360, 70 - CUSTOM_Y, hit=[-46, -46, 92, 92], look=[
        {"circle": [0, 0, 42], "fill": GOLD, "stroke": WHITE, "strokeWidth": 4},
        {"poly": [[10, -18], [-14, 0], [10, 18]], "fill": NIGHT}]))
    children.append(view("imgFts", hit=[-360, top, W, H], shown=False, look=[
        rect(-360, top, W, H, "#000000aa"),
        rect(-310, -290, 620, 520, NIGHT2, radius=28, stroke=GOLD, strokeWidth=4)]))
    children += [picker(k) for k in range(1, 11)]
    return view("roletaEdite", "roletaeditavel_23", 10, 360, CUSTOM_Y, on=[3], shown=False,
                children=children)
