// The five card views of the main wheel and the deck each draws from.
#pragma once

#include <array>
#include <string_view>

#include "app/elements.hpp"
#include "app/facts.hpp"

namespace roleta {

class FrameView;
class Game;

enum class Card { Conhece, Verdade, Conseq, Conseq2, Verdade2 };

struct CardDeck {
  Card card;
  std::string_view path;
  int frames;  // one a card of the deck
};

inline constexpr std::array<CardDeck, 5> kCardDecks{{
    {Card::Conhece, el::kKnow, kKnowCards},
    {Card::Verdade, el::kTruth1, kTruthCards},
    {Card::Conseq, el::kDare1, kDareCards},
    {Card::Conseq2, el::kDare2, kDareCards},
    {Card::Verdade2, el::kTruth2, kTruthCards},
}};

// The card views found in the scene, indexed by Card.
class CardViews {
 public:
  explicit CardViews(Game& game);
  FrameView& operator[](Card c) const { return *views_[static_cast<size_t>(c)]; }
  void hideAll() const;
  // Shows one card and hides the other four.
  void showOnly(Card c) const;

 private:
  std::array<FrameView*, 5> views_{};
};

}  // namespace roleta
