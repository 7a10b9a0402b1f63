/*
 * Wires the main wheel's positions to the markers, card draws and result checks. Position k sits
 * on frame k + 1; entering it turns the face, puts its marker on the pointer row, enables its
 * checks and draws or hides cards. Markers gather on that row until the rest frame or the wrap
 * frame clears them.
 */
#include "wheel/wheel.hpp"

#include <string>

#include "app/elements.hpp"
#include "app/facts.hpp"
#include "app/game.hpp"
#include "wheel/cards.hpp"
#include "wheel/results.hpp"

namespace roleta {

CardViews::CardViews(Game& game) {
  for (const CardDeck& d : kCardDecks)
    views_[static_cast<size_t>(d.card)] = &game.view(d.path, d.frames);
}

void CardViews::hideAll() const {
  for (FrameView* v : views_) v->hide();
}

void CardViews::showOnly(Card c) const {
  hideAll();
  (*this)[c].show();
}

namespace {

// What entering a position does to the cards: draws first, then hides.
struct CardAction {
  std::array<Card, 2> draw;
  // Only this many entries of draw count. Position 5 lists one card, and the unused second entry
  // is zero, which reads as Conhece too.
  int draws;
  std::array<Card, 4> hide;
  int hides;
};

// Cards of both modes are drawn, since a position does not know which mode is in play. Positions
// not listed, such as 3, leave the cards as they were.
CardAction cardActionOf(int position) {
  using C = Card;
  switch (position) {
    case 2:
    case 8:
      return {{C::Verdade, C::Verdade2}, 2, {C::Conseq2, C::Conhece, C::Conseq}, 3};
    case 4:
    case 10:
      return {{C::Conseq, C::Conseq2}, 2, {C::Conhece, C::Verdade, C::Verdade2}, 3};
    case 5:
    case 11:
      return {{C::Conhece}, 1, {C::Conseq, C::Verdade, C::Conseq2, C::Verdade2}, 4};
    default:
      return {{}, 0, {}, 0};
  }
}

int deckSize(Card c) {
  for (const CardDeck& d : kCardDecks)
    if (d.card == c) return d.frames;
  // Reached only by a card with no entry in kCardDecks; the five present cards each have one.
  return 1;
}

}  // namespace

void attachMainWheel(Game& game) {
  attachWheel(game, attachResults(game));
  attachSpinController(game);
  attachModeSwitch(game);
}

void attachWheel(Game& game, std::shared_ptr<ResultChecks> checks) {
  FrameView& wheel = game.view(el::kWheel, kWheelWrapFrame);
  FrameView& face = game.view(el::kWheelFace, 2);
  FrameView& arrow = game.view(el::kModeArrow);
  std::array<FrameView*, kSlices> markers{};
  for (int k = 1; k <= kSlices; ++k) markers[k - 1] = &game.view(el::marker(k));
  const CardViews cards(game);

  auto clearMarkers = [markers] {
    for (FrameView* m : markers) {
      m->hide();
      // Hiding alone would not stop a match, as the result checks compare rows and ignore whether
      // a marker is shown.
      m->setY(kMarkerAwayRow);
    }
  };

  wheel.onEnter(kWheelRestFrame, [&wheel, &arrow, cards, clearMarkers] {
    wheel.hold();
    clearMarkers();
    cards.hideAll();
    arrow.bindTap("apg1", [cards] { cards.hideAll(); });
  });

  for (int k = 1; k <= kSlices; ++k) {
    wheel.onEnter(k + 1, [&game, &face, checks, marker = markers[k - 1], cards, k] {
      face.setRotation(sliceAngle(k));
      marker->setY(kPointerRow);
      marker->show();
      checks->enable(k);
      const CardAction action = cardActionOf(k);
      for (int i = 0; i < action.draws; ++i)
        cards[action.draw[i]].gotoAndStop(game.pick(deckSize(action.draw[i])));
      for (int i = 0; i < action.hides; ++i) cards[action.hide[i]].hide();
    });
  }

  wheel.onEnter(kWheelWrapFrame, [&wheel, cards, clearMarkers] {
    cards.hideAll();
    clearMarkers();
    // Queued until this action returns, so position 1 arrives after the clearing.
    wheel.gotoAndPlay(2);
  });
}

}  // namespace roleta
