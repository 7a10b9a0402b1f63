"""The game's fixed numbers, read from app/facts.hpp so that the scene and the game never differ.

The header writes each count once as `inline constexpr int kName = expression;` (a number, or
sums and products of numbers and counts named before it), the screens as an enum and the picture
map as an array; this reads those lines and nothing else.
"""
import ast
import os
import re

HEADER = os.path.join(os.path.dirname(__file__), "..", "..", "app", "facts.hpp")


def _evaluate(expression, known):
    """The value of a whole-number expression of numbers, earlier counts, + - * and brackets."""
    tree = ast.parse(expression, mode="eval")

    def value(node):
        if isinstance(node, ast.Expression):
            return value(node.body)
        if isinstance(node, ast.Constant) and isinstance(node.value, int):
            return node.value
        if isinstance(node, ast.Name) and node.id in known:
            return known[node.id]
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
            return -value(node.operand)
        if isinstance(node, ast.BinOp) and isinstance(node.op, (ast.Add, ast.Sub, ast.Mult)):
            a, b = value(node.left), value(node.right)
            return a + b if isinstance(node.op, ast.Add) else a - b if isinstance(
                node.op, ast.Sub) else a * b
        raise ValueError(f"app/facts.hpp: cannot read '{expression}'")

    return value(tree)


def _read(path=HEADER):
    with open(path, encoding="utf-8") as f:
        source = f.read()
    counts = {}
    for name, expression in re.findall(r"^inline constexpr int (k\w+) = ([^;]+);", source, re.M):
        counts[name] = _evaluate(expression.replace("'", ""), counts)
    screens = {}
    body = re.search(r"enum class Screen \{([^}]*)\}", source).group(1)
    for name, number in re.findall(r"(\w+) = (\d+)", body):
        screens[name] = int(number)
    array = re.search(r"kPictureFrame\{([^}]*)\}", source).group(1)
    picture_frame = [int(n) for n in re.findall(r"\d+", array)]
    return counts, screens, picture_frame


_COUNTS, SCREEN, PICTURE_FRAME = _read()

SCREENS = _COUNTS["kScreens"]
SLICES = _COUNTS["kSlices"]
WHEEL_REST_FRAME = _COUNTS["kWheelRestFrame"]
WHEEL_WRAP_FRAME = _COUNTS["kWheelWrapFrame"]
FIRST_SLICE_ANGLE = _COUNTS["kFirstSliceAngle"]
SLICE_ANGLE = _COUNTS["kSliceAngle"]
PAGES = _COUNTS["kPages"]
TRUTH_CARDS = _COUNTS["kTruthCards"]
DARE_CARDS = _COUNTS["kDareCards"]
KNOW_CARDS = _COUNTS["kKnowCards"]
GIFT_FRAMES = _COUNTS["kGiftFrames"]
GIFTS = _COUNTS["kGifts"]
CUSTOM_SLOTS = _COUNTS["kCustomSlots"]
SLOT_PICTURES = _COUNTS["kSlotPictures"]
SLOT_PICTURE_FRAMES = _COUNTS["kSlotPictureFrames"]

PRELOADER, START, MAIN = SCREEN["Preloader"], SCREEN["Start"], SCREEN["Main"]

assert len(SCREEN) == SCREENS, "app/facts.hpp: kScreens differs from the Screen enum"
assert len(PICTURE_FRAME) == SLOT_PICTURES, \
    "app/facts.hpp: kPictureFrame needs kSlotPictures entries"


def slice_angle(k):
    """How far the face turns for slice k to stand at the pointer, in degrees."""
    return FIRST_SLICE_ANGLE + SLICE_ANGLE * (k - 1)


def picture_frame_of(choice):
    """The frame of a slot's picture that choice n of its picker shows."""
    return PICTURE_FRAME[choice - 1]
