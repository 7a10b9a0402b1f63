"""Writes the scene as JSON a person can read: one look item, one template argument set and any
short value on a line of its own, everything longer broken over lines and indented."""
import json

WIDTH = 100  # a value whose one-line form is longer is broken over lines
INDENT = "  "


def _line(value):
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


def _dump(value, depth, key, out):
    flat = _line(value)
    if not isinstance(value, (dict, list)) or len(flat) + len(INDENT) * depth <= WIDTH:
        out.append(flat)
        return
    pad = INDENT * (depth + 1)
    if isinstance(value, list):
        # A look item and a copy's arguments stay whole however long they are.
        whole = key in ("look", "with")
        parts = []
        for v in value:
            if whole:
                parts.append([_line(v)])
            else:
                part = []
                _dump(v, depth + 1, None, part)
                parts.append(part)
        out.append("[\n" + ",\n".join(pad + "".join(p) for p in parts) + "\n" + INDENT * depth + "]")
        return
    parts = []
    for k, v in value.items():
        part = []
        _dump(v, depth + 1, k, part)
        parts.append(pad + json.dumps(k, ensure_ascii=False) + ": " + "".join(part))
    out.append("{\n" + ",\n".join(parts) + "\n" + INDENT * depth + "}")


def dumps(scene):
    out = []
    _dump(scene, 0, None, out)
    return "".join(out) + "\n"
