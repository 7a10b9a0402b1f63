#!/usr/bin/env python3
"""A visit through every screen of the game, a screenshot of each, for the golden pictures.

    visit.py BINARY OUTDIR

It plays the real game headless over the script runner, with a fixed seed, in the language the
environment names (LANGUAGE), and writes OUTDIR/NN-name.png for each screen: the preloader, the
start screen, both modes spinning and with a card, the gift box, its offer and a gift, the menu,
the privacy note, the custom wheel with a name being typed, its picture
picker, a chosen picture and a spin. The party mode is spun until the gift box shows, so the
visit does not depend on how many spins that takes.
"""
import json
import os
import subprocess
import sys
import tempfile


class Game:
    def __init__(self, binary, data):
        self.p = subprocess.Popen(
            [binary, "--script", "-", "--headless", "--seed", "1", "--data-dir", data],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def run(self, *lines):
        for line in lines:
            self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def dump(self, path):
        self.run("dump " + path)
        return json.loads(self.p.stdout.readline())

    def end(self):
        self.run("exit")
        self.p.stdin.close()
        if self.p.wait() != 0:
            sys.exit(f"the game ended with {self.p.returncode}")


def visit(game, shot):
    game.run("tick 1")
    shot("01-loading")
    game.run("tick 60")
    shot("02-start")
    game.run("tap inicio", "tick 30")
    shot("03-family")
    game.run("tap roleta1/bnt_play", "tick 20")
    shot("04-family-spinning")
    game.run("tap roleta1/bnt_pause", "tick 200")
    shot("05-family-card")
    game.run("tap vlt", "tick 30")
    shot("06-custom")
    game.run("tap roletaEdite/edite3/txtusuario1_3", "tick 5", "type Ana", "tick 5")
    shot("07-custom-typing")
    game.run("key Return", "tap roletaEdite/edite3/fts3", "tick 30")
    shot("08-picker")
    game.run("tap roletaEdite/bnt1_3/bnt12s1_3", "tick 30")
    shot("09-custom-picture")
    game.run("tap roletaEdite/playEdite", "tick 30", "tap roletaEdite/pauseEdite", "tick 200")
    shot("10-custom-spun")
    game.run("tap roletaEdite/setaEdite", "tick 30", "tap setas01/prox", "tick 20")
    shot("11-party")
    for spin in range(300):
        game.run("tap roleta1/bnt_play2", "tick 30", "tap roleta1/bnt_pause2", "tick 200")
        if spin == 0:
            shot("12-party-card")
        if game.dump("presente")["frame"] >= 8:
            break
    else:
        sys.exit("the gift box never showed")
    shot("13-gift-box")
    game.run("tap presente/preExit", "tick 30")
    shot("14-gift-offer")
    game.run("tap presente/anuncio1", "tick 30")
    shot("15-gift")
    game.run("key Back", "tick 30", "tap MenuMas/voltando", "tick 30")
    shot("16-menu")
    game.run("tap MenuMas/privacidade", "tick 30")
    shot("17-privacy-note")


def main():
    binary, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as data:
        game = Game(binary, data)
        visit(game, lambda name: game.run(f"screenshot {os.path.join(out, name)}.png"))
        game.end()


if __name__ == "__main__":
    main()
