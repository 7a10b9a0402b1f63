// The five card views of the main wheel and the deck sizes they draw from.
#pragma once

#include <array>
#include <string_view>

namespace roleta {

class FrameView;
class Game;

enum class Card { Conhece, Verdade, Conseq, Conseq2, Verdade2 };

struct CardDeck {
  Card card;
  std::string_view path;
  int frames;
};

inline constexpr std::array<CardDeck, 5> kCardDecks{{
    {Card::Conhece, "roleta1/conhece", 50},
    {Card::Verdade, "roleta1/verdade", 50},
    {Card::Conseq, "roleta1/conseq", 41},
    {Card::Conseq2, "roleta1/conseq2", 41},
    {Card::Verdade2, "roleta1/verdade2", 50},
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
