#!/usr/bin/env python3
"""A seeded monkey: random taps, typed texts, keys and ticks through the game's script runner.

    monkey.py BINARY [--events N] [--seed S]

It plays the real game headless, over a pipe, a batch of commands at a time, and checks as it
goes: every printing command is answered with one JSON line of the right shape; the game ends
only with exit code 0 (an orderly end: the exit button, Escape on the bare screen), 137 (kill)
or 2 (a bad line, and then only when the monkey sent one, with a "script:LINE:" message); and
every store file left in the data folder reads back as a JSON object. Ended games are started
again on the same data folder, so what one game saved the next one reads. Exits 1 on the first
broken rule, printing the seed and the batch that broke it.
"""
import argparse
import json
import os
import random
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

SLOTS, PICTURES, SLICES = 10, 35, 12
BUTTONS = ["inicio", "roleta1/bnt_play", "roleta1/bnt_pause", "roleta1/bnt_play2",
           "roleta1/bnt_pause2", "setas01/prox", "vlt", "presente/preExit", "presente/preExit2",
           "presente/anuncio1", "roletaEdite/playEdite", "roletaEdite/pauseEdite",
           "roletaEdite/setaEdite", "roletaEdite/imgFts", "MenuMas/voltando", "MenuMas/sairapp",
           "MenuMas/avale", "MenuMas/privacidade", "MenuMas/aviso", "MenuMas/somMenu",
           "MenuMas/np", "MenuMas/you", "MenuMas/inst", "MenuMas/face", "MenuMas/zap"]
VIEWS = BUTTONS + ["/", "roleta1", "roleta1/textos", "roleta1/rol1", "roleta1/q0",
                   "roleta1/q01", "roleta1/verdade", "roleta1/conhece", "CHpresente",
                   "presente", "roletaEdite", "MenuMas", "som2"]
STORES = ([f"dax1_{k}" for k in range(1, SLOTS + 1)] + [f"nem1_{k}" for k in range(1, SLOTS + 1)]
          + ["som"])
KEYS = ["Return", "Backspace", "Backspace", "Space", "Space", "Left", "Right"]
WORDS = ["Ana", "Zé", "João", "Bê", "ÇÃO", "🎉", "🔥🔥", "👩‍👩‍👧", "🏳️‍🌈", "1️⃣", "x", " ", "  ",
         "Ñandú", "naïve", "日本", "😀", "a" * 20, "\t", "0"]


def slot_path(rnd):
    k = rnd.randint(1, SLOTS)
    return rnd.choice([f"roletaEdite/edite{k}", f"roletaEdite/edite{k}/txtusuario1_{k}",
                       f"roletaEdite/edite{k}/ed1_{k}", f"roletaEdite/edite{k}/fts{k}",
                       f"roletaEdite/bnt1_{k}/bnt{rnd.randint(1, PICTURES)}s1_{k}"])


def command(rnd):
    """One random command, whether it prints, and whether it is a bad line on purpose."""
    r = rnd.random()
    if r < 0.22:
        return f"tap {rnd.choice(BUTTONS)}", False, False
    if r < 0.32:
        return f"tap {slot_path(rnd)}", False, False
    if r < 0.42:
        return f"tap {rnd.uniform(-40, 760):.1f} {rnd.uniform(-40, 1320):.1f}", False, False
    if r < 0.62:
        return f"tick {rnd.randint(1, 30)}", False, False
    if r < 0.64:
        return f"wait {rnd.randint(0, 400)}", False, False
    if r < 0.71:
        return "type " + "".join(rnd.choice(WORDS) for _ in range(rnd.randint(1, 4))), False, False
    if r < 0.78:
        return f"key {rnd.choice(KEYS)}", False, False
    if r < 0.86:
        path = rnd.choice(VIEWS) if rnd.random() < 0.7 else slot_path(rnd)
        return f"dump {path}", True, False
    if r < 0.90:
        return f"store {rnd.choice(STORES)}", True, False
    if r < 0.93:
        return rnd.choice(["ads", "urls", "ticks"]), True, False
    if r < 0.935:
        return f"adsready {rnd.choice(['on', 'off'])}", False, False
    if r < 0.937:
        return rnd.choice(["key Escape", "key Back"]), False, False
    if r < 0.938:
        return rnd.choice(["exit", "kill"]), False, False
    if r < 0.9385:
        bad = rnd.choice([b"type \xff\xfe", b"tick 99999999999", b"dance", b"tap nowhere/at/all",
                          b"wait -5", b"key Tab", b"store ../../x", b"tick +1"])
        return bad, False, True
    return f"tick {rnd.randint(1, 5)}", False, False


SHAPES = {"dump": "path", "store": "values", "ads": "ads", "urls": "urls", "ticks": "ticks"}


class Broken(Exception):
    pass


def check_stores(folder):
    for name in os.listdir(folder):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        try:
            values = json.loads(data.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as e:
            raise Broken(f"store file {name} does not read back: {e}: {data[:200]!r}")
        if not isinstance(values, dict):
            raise Broken(f"store file {name} is not an object: {data[:200]!r}")


def play(binary, events, seed):
    rnd = random.Random(seed)
    folder = tempfile.mkdtemp(prefix="roleta-monkey-")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    done = games = 0
    try:
        while done < events:
            games += 1
            game = subprocess.Popen(
                [binary, "--script", "-", "--headless", "--seed", str(rnd.randrange(1 << 32)),
                 "--data-dir", folder],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
            # Every game starts by going to the main screen, as a player does.
            batch = [("tick 2", False, False), ("tap inicio", False, False)]
            ended = False
            while not ended and done < events:
                batch += [command(rnd) for _ in range(200)]
                ended = run_batch(game, batch)
                done += len(batch)
                batch = []
            if not ended:
                game.stdin.close()
                code = game.wait(timeout=120)
                if code != 0:
                    raise Broken(f"the game ended with {code} at the end of its script")
            check_stores(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return done, games


def run_batch(game, batch):
    """Sends a batch and reads its answers; True when the game ended within it."""
    lines = [c if isinstance(c, bytes) else c.encode() for c, _, _ in batch]
    try:
        game.stdin.write(b"\n".join(lines) + b"\n")
        game.stdin.flush()
    except BrokenPipeError:
        pass
    # The answers expected up to the first line that ends the game.
    expected, enders, bad_sent = [], {b"exit", b"kill"}, False
    for c, prints, bad in batch:
        raw = c if isinstance(c, bytes) else c.encode()
        if bad:
            bad_sent = True
            break
        if raw in enders:
            break
        if prints:
            expected.append(raw.split(b" ", 1)[0].decode())
    for i, what in enumerate(expected):
        line = read_line(game)
        if line is None:
            code = game.wait(timeout=60)
            # Escape on the bare screen or the menu's exit ends the game in an orderly way.
            if code == 0:
                return True
            raise Broken(f"the game ended with {code} after {i} of {len(expected)} answers: "
                         f"{game.stderr.read().decode(errors='replace')}")
        try:
            answer = json.loads(line)
        except ValueError:
            raise Broken(f"not a JSON line: {line!r}")
        if SHAPES[what] not in answer:
            raise Broken(f"{what} answered without '{SHAPES[what]}': {line!r}")
    if any((c if isinstance(c, bytes) else c.encode()) in enders for c, _, _ in batch) or bad_sent:
        game.stdin.close()
        code = game.wait(timeout=60)
        err = game.stderr.read().decode(errors="replace")
        if code not in (0, 2, 137):
            raise Broken(f"the game ended with {code}: {err}")
        if code == 2 and not (bad_sent and re.match(r"script:\d+: ", err)):
            raise Broken(f"a line was refused that the monkey meant well: {err}")
        return True
    return False


def read_line(game, timeout=120):
    """The next line the game printed, or None once it has ended."""
    deadline = time.monotonic() + timeout
    buf = getattr(game, "unread", b"")
    fd = game.stdout.fileno()
    while b"\n" not in buf:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise Broken("the game stopped answering")
        chunk = os.read(fd, 65536)
        if not chunk:
            game.unread = buf
            return None
        buf += chunk
    line, game.unread = buf.split(b"\n", 1)
    return line


def main():
    p = argparse.ArgumentParser()
    p.add_argument("binary")
    p.add_argument("--events", type=int, default=200_000)
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args()
    start = time.monotonic()
    try:
        done, games = play(a.binary, a.events, a.seed)
    except Broken as e:
        print(f"monkey (seed {a.seed}): {e}", file=sys.stderr)
        return 1
    print(f"monkey: {done} events over {games} games in {time.monotonic() - start:.1f} s, "
          f"seed {a.seed}: every answer, exit code and store as it should be")
    return 0


if __name__ == "__main__":
    sys.exit(main())
