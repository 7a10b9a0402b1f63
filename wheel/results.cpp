/*
 * Decides which result page and cards appear when the wheel halts. ResultChecks compares markers
 * and probes at each tick and sends the pages view to the page listed in kResults; attachResults
 * binds what those pages do on entry. The checks it returns do nothing until a slice is enabled.
 */
#include "wheel/results.hpp"

#include <optional>

#include "app/elements.hpp"
#include "app/game.hpp"
#include "wheel/wheel.hpp"

namespace roleta {

namespace {

struct SliceResult {
  int page;
  // Card hidden along with the page change, empty for none. Slice 2 in mode 1 goes to page 3,
  // whose entry action shows Verdade, while Verdade2 is hidden from here.
  std::optional<Card> hide;
};

// Per slice: the mode-1 result, then the mode-2 result.
constexpr std::array<std::array<SliceResult, 2>, kSlices> kResults{{
    {{{2, {}}, {27, {}}}},
    {{{3, Card::Verdade2}, {24, Card::Verdade}}},
    {{{4, {}}, {29, {}}}},
    {{{5, Card::Conseq2}, {22, Card::Conseq}}},
    {{{6, {}}, {21, Card::Conhece}}},
    {{{7, {}}, {26, {}}}},
    {{{8, {}}, {25, {}}}},
    {{{3, {}}, {30, {}}}},
    {{{9, {}}, {23, {}}}},
    {{{5, Card::Conseq2}, {28, Card::Conseq}}},
    {{{6, {}}, {21, Card::Conhece}}},
    {{{10, {}}, {20, {}}}},
}};

}  // namespace

ResultChecks::ResultChecks(Game& game)
    : game_(game),
      probes_{&game.view(el::kProbe1), &game.view(el::kProbe2)},
      pages_(game.view(el::kPages, kPages)),
      cards_(game) {
  for (int k = 1; k <= kSlices; ++k) markers_[k - 1] = &game.view(el::marker(k));
}

void ResultChecks::enable(int slice) {
  // Slices count from 1, so the argument must lie in 1 to kSlices.
  enabled_[static_cast<size_t>(slice - 1)] = true;
  if (registered_) return;
  registered_ = true;
  // One per-tick handler walks the enabled checks in slice order, so the order in which the wheel
  // first reached the slices never matters.
  game_.stage().registerTick("rolete", [this] { runAll(); });
}

void ResultChecks::runAll() {
  for (size_t k = 0; k < kSlices; ++k) {
    // Markers stay on the row after the wheel moves on, so several slices can match: with markers
    // 1 to 5 and the first probe there, the pages asked for are 2, 3, 4, 5 and 6, and 6 stands.
    if (!enabled_[k] || markers_[k]->y() != kPointerRow) continue;
    for (size_t mode = 0; mode < 2; ++mode) {
      if (probes_[mode]->y() != kPointerRow) continue;
      const SliceResult& r = kResults[k][mode];
      pages_.gotoAndStop(r.page);
      if (r.hide) cards_[*r.hide].hide();
    }
  }
}

std::shared_ptr<ResultChecks> attachResults(Game& game) {
  FrameView& pages = game.view(el::kPages, kPages);
  const CardViews cards(game);
  auto holdAndHideAll = [&pages, cards] {
    pages.hold();
    cards.hideAll();
  };
  auto holdAndShow = [&pages, cards](Card c) {
    return [&pages, cards, c] {
      pages.hold();
      cards[c].show();
    };
  };
  auto holdAndShowOnly = [&pages, cards](Card c) {
    return [&pages, cards, c] {
      pages.hold();
      cards.showOnly(c);
    };
  };
  for (int page : {1, 4, 7, 8, 9, 10, 20, 21, 23, 25, 26, 27, 29, 31})
    pages.onEnter(page, holdAndHideAll);
  pages.onEnter(3, holdAndShow(Card::Verdade));
  pages.onEnter(5, holdAndShow(Card::Conseq));
  pages.onEnter(6, holdAndShowOnly(Card::Conhece));
  pages.onEnter(22, holdAndShowOnly(Card::Conseq2));
  pages.onEnter(28, holdAndShowOnly(Card::Conseq2));
  pages.onEnter(24, holdAndShowOnly(Card::Verdade2));
  pages.onEnter(30, holdAndShowOnly(Card::Verdade2));
  // The tick handler holds a bare this, so the caller must keep the object alive once a slice is
  // enabled.
  return std::make_shared<ResultChecks>(game);
}

}  // namespace roleta
