#include "draw/look.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

#include "app/texts.hpp"
#include "draw/look_item.hpp"

namespace roleta {

namespace {

using item::fixedItem;
using item::flippedText;
using item::Item;
using item::number;
using item::numbers;
using item::onFrame;
using item::Op;
using item::word;
using nlohmann::json;

// What the parts that cannot stop half-way have cost on this machine lately, in nanoseconds:
// a unit of a text item worked out (laid out and shaped; see textUnits), a pixel of a shadow
// softened or of a text's outline grown, and a pixel of a band of rows painted by one of its
// items (a wheel's face lays two dozen over each other). One set for the process: looks are
// painted on one thread.
struct PartCosts {
  double textUnit = 4e4;
  double softenPixel = 8;
  double maskPixel = 10;
  double bandPixel = 2;
};
PartCosts partCosts;

// A text item's work goes with the length of its text, as much again as this many bytes for the
// item itself: a result's page of three lines costs several times a slice's label.
constexpr double kTextItemBytes = 16;

// Each new measure moves the figure a quarter of the way.
void learn(double& cost, std::chrono::steady_clock::duration took, double units) {
  if (units <= 0) return;
  const double ns =
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
  cost += (ns / units - cost) / 4;
}

bool textItem(const json& j) {
  return j.contains("text") || j.contains("textRef") || j.contains("field");
}

// What working a text item out is weighed by: its text's bytes and the item's share, twice over
// for an upright text, which is laid out again as its turned-over twin.
double textUnits(const json& j, const GameTexts& texts, const std::string& field, int frame) {
  size_t bytes = field.size();
  if (auto s = j.find("text"); s != j.end() && s->is_string())
    bytes = s->get_ref<const std::string&>().size();
  else if (auto r = j.find("textRef"); r != j.end() && r->is_string())
    bytes = texts.at(r->get_ref<const std::string&>(), frame).size();
  return (static_cast<double>(bytes) + kTextItemBytes) * (j.value("upright", false) ? 2 : 1);
}

}  // namespace

LookLayers layersOf(const json& look, const GameTexts& texts) {
  LookLayers l;
  if (!look.is_array()) return l;
  for (const json& j : look) {
    if (!j.is_object()) continue;
    (fixedItem(j, texts) ? l.fixed : l.perFrame) = true;
    if (auto f = j.find("field"); f != j.end() && *f == true) l.field = true;
  }
  return l;
}

std::vector<int> framesAlike(const json& look, const GameTexts& texts) {
  // Past this many frames, a look is not worth comparing frame by frame.
  constexpr int kMostFrames = 64;
  if (!look.is_array()) return {};
  std::vector<const json*> chosen;  // the items that only some frames show
  int last = 0;
  for (const json& j : look) {
    if (!j.is_object() || fixedItem(j, texts)) continue;
    if (textItem(j)) return {};
    const json& frames = *j.find("frames");  // what else is not the same on every frame
    for (const json& f : frames.is_array() ? frames : json::array({frames}))
      if (f.is_number_integer())
        last = std::max(last, std::clamp(f.get<int>(), 0, kMostFrames + 1));
    chosen.push_back(&j);
  }
  if (chosen.empty() || last > kMostFrames) return {};
  std::vector<int> alike(static_cast<size_t>(last) + 1);
  for (int f = 1; f <= last + 1; ++f) {
    int first = 1;
    while (first < f && !std::all_of(chosen.begin(), chosen.end(), [&](const json* j) {
             return onFrame(*j, f) == onFrame(*j, first);
           }))
      ++first;
    alike[static_cast<size_t>(f) - 1] = first;
  }
  return alike;
}

struct LookPainter::State {
  State(const json& l, int f, std::string text, const LookContext& c, Layers which)
      : look(l),
        frame(f),
        field(std::move(text)),
        context(c),
        layers(which),
        reader(context, field, frame) {}

  struct Group {
    std::vector<Op*> ops;
    const Item* first = nullptr;
    PixelRect r;
    bool solid = false;
    std::unique_ptr<Canvas> canvas;
    int y = 0;           // the next band starts on this row
    double rowCost = 0;  // nanoseconds a row of its last band took
  };

  // Items of the look, one a step.
  bool makeItems() {
    if (!look.is_array()) return true;
    while (next < look.size()) {
      const json& j = look[next];
      const bool fixed = j.is_object() && fixedItem(j, context.texts);
      const bool wanted = j.is_object() && fixed == (layers == Layers::Fixed) && onFrame(j, frame);
      const double units = wanted && textItem(j) ? textUnits(j, context.texts, field, frame) : 0;
      if (!mayBegin(units * partCosts.textUnit)) return false;
      const auto began = std::chrono::steady_clock::now();
      const size_t index = next++;
      if (!j.is_object()) continue;
      layer += index > 0 && fixed != lastFixed ? 1 : 0;
      lastFixed = fixed;
      if (!wanted) continue;
      if (j.value("upright", false)) {
        for (Upright way : {Upright::Forward, Upright::Flipped}) {
          json unturned = way == Upright::Flipped ? flippedText(j) : j;
          const double turn = number(unturned, "rotate", 0);
          unturned.erase("rotate");
          if (auto it = reader.item(unturned)) {
            it->upright = way;
            it->angle = number(j, "rotate", 0);
            it->turn = turn;
            it->layer = layer;
            items.push_back(std::move(*it));
          }
        }
      } else if (auto it = reader.item(j)) {
        it->still = j.value("still", false);
        it->when = word(j, "while", "");
        it->layer = layer;
        items.push_back(std::move(*it));
      }
      if (units > 0) learn(partCosts.textUnit, std::chrono::steady_clock::now() - began, units);
    }
    return true;
  }

  // Items that touch, directly or through others, share a canvas; order within it is kept.
  void makeGroups() {
    std::vector<size_t> group(items.size());
    std::iota(group.begin(), group.end(), 0);
    auto root = [&](size_t i) {
      while (group[i] != i) i = group[i] = group[group[i]];
      return i;
    };
    for (size_t i = 0; i < items.size(); ++i)
      for (size_t k = 0; k < i; ++k)
        if (items[i].touches(items[k])) group[root(i)] = root(k);
    std::vector<std::vector<size_t>> members(items.size());
    for (size_t i = 0; i < items.size(); ++i) members[root(i)].push_back(i);
    for (const std::vector<size_t>& all : members) {
      if (all.empty()) continue;
      // A solid first item (a screen dimmed under a panel) is a piece of its own, filled as it
      // is drawn: in one canvas with what lies over it, it would take a pixel for each of its own.
      if (all.size() > 1 && items[all[0]].solid && context.solids) {
        addGroup({all[0]});
        addGroup({all.begin() + 1, all.end()});
      } else {
        addGroup(all);
      }
    }
  }

  // A canvas for these items, in the look's order; a solid item alone needs none.
  void addGroup(const std::vector<size_t>& members) {
    Group out;
    out.first = &items[members[0]];
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (size_t i : members) {
      x0 = std::min(x0, items[i].x0), y0 = std::min(y0, items[i].y0);
      x1 = std::max(x1, items[i].x1), y1 = std::max(y1, items[i].y1);
      for (Op& op : items[i].ops) out.ops.push_back(&op);
    }
    out.solid = members.size() == 1 && out.first->solid && context.solids;
    const double lim = context.limit;
    int gx = static_cast<int>(std::floor(std::clamp(x0, -lim, lim)));
    int gy = static_cast<int>(std::floor(std::clamp(y0, -lim, lim)));
    int gx1 = static_cast<int>(std::ceil(std::clamp(x1, -lim, lim)));
    int gy1 = static_cast<int>(std::ceil(std::clamp(y1, -lim, lim)));
    // The visible area lies in the view's pixels, which a piece painted unturned does not.
    if (context.cutToVisible && !out.solid && out.first->turn == 0) {
      const PixelRect& v = context.visible;
      if (gx < v.x0 || gy < v.y0 || gx1 > v.x1 || gy1 > v.y1) cut = true;
      gx = std::max(gx, v.x0), gy = std::max(gy, v.y0);
      gx1 = std::min(gx1, v.x1), gy1 = std::min(gy1, v.y1);
    }
    out.r = {gx, gy, gx1, gy1};
    if (out.r.empty()) return;
    for (Op* op : out.ops) op->shift(gx, gy);
    groups.push_back(std::move(out));
  }

  size_t canvasBytes() const {
    size_t bytes = 0;
    for (const Group& g : groups)
      if (!g.solid) bytes += static_cast<size_t>(g.r.width()) * g.r.height() * 4;
    return bytes;
  }

  // Each group's canvas, a band of rows at a time.
  bool paintGroups() {
    for (; current < groups.size(); ++current) {
      Group& g = groups[current];
      if (!g.solid) {
        const int w = g.r.width(), h = g.r.height();
        const int band = std::max(8, (1 << 16) / std::max(1, w));
        if (!g.canvas) g.canvas = std::make_unique<Canvas>(w, h);
        while (g.y < h) {
          // Ops are made ready before the band, each a part of its own.
          for (Op* op : g.ops) {
            if (op->ready()) continue;
            const double step = op->kind == Op::Kind::Fill ? softenStep(op->blur) : 1;
            const double pixels =
                op->kind == Op::Kind::Mask
                    ? static_cast<double>(op->picture->width()) * op->picture->height()
                    : static_cast<double>(w) * h / (step * step);
            double& cost = op->kind == Op::Kind::Mask ? partCosts.maskPixel : partCosts.softenPixel;
            if (!mayBegin(cost * pixels)) return false;
            const auto began = std::chrono::steady_clock::now();
            op->prepare(w, h);
            learn(cost, std::chrono::steady_clock::now() - began, pixels);
          }
          // As many rows as are expected to fit in the time left, by what a row of this
          // group's last band cost, at least eight; a whole band when it begins anyway.
          const double opPixels = static_cast<double>(w) * static_cast<double>(g.ops.size());
          const double rowCost =
              std::max(1.0, g.rowCost > 0 ? g.rowCost : partCosts.bandPixel * opPixels);
          int rows = std::min(h - g.y, band);
          if (deadline != Deadline::max() && !firstAnyway) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                deadline - std::chrono::steady_clock::now());
            const double fit = static_cast<double>(left.count()) / rowCost;
            rows = std::clamp(static_cast<int>(std::clamp(fit, 0.0, 1e9)), std::min(rows, 8), rows);
          }
          if (!mayBegin(rowCost * rows)) return false;
          const Rows span{g.y, g.y + rows};
          const auto began = std::chrono::steady_clock::now();
          for (Op* op : g.ops) op->paintInto(*g.canvas, span);
          const auto took = std::chrono::steady_clock::now() - began;
          g.rowCost = static_cast<double>(
                          std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()) /
                      rows;
          learn(partCosts.bandPixel, took, opPixels * rows);
          g.y = span.y1;
        }
      }
      LookPiece piece;
      piece.x = g.r.x0;
      piece.y = g.r.y0;
      piece.w = g.r.width();
      piece.h = g.r.height();
      piece.canvas = std::move(g.canvas);
      piece.solid = g.solid ? g.first->solidColour : 0;
      piece.upright = g.first->upright;
      piece.angle = g.first->angle;
      piece.turn = g.first->turn;
      piece.still = g.first->still;
      piece.when = g.first->when;
      piece.layer = g.first->layer;
      pieces.push_back(std::move(piece));
    }
    return true;
  }

  // Whether a part expected to take this many nanoseconds may begin now.
  bool mayBegin(double ns) {
    if (std::exchange(firstAnyway, false) || deadline == Deadline::max()) return true;
    return std::chrono::steady_clock::now() + std::chrono::nanoseconds(std::llround(ns)) <=
           deadline;
  }

  bool step(Deadline until, FirstPart first) {
    deadline = until;
    firstAnyway = first == FirstPart::Anyway;
    if (phase == Phase::Stopped) return false;
    if (phase == Phase::Items) {
      if (!makeItems()) return false;
      makeGroups();
      if (sized && !sized(canvasBytes())) {
        phase = Phase::Stopped;
        return false;
      }
      phase = Phase::Paint;
    }
    if (phase == Phase::Paint) {
      if (!paintGroups()) return false;
      phase = Phase::Done;
      items.clear();
      groups.clear();
    }
    return true;
  }

  enum class Phase { Items, Paint, Done, Stopped };
  const json& look;
  int frame;
  std::string field;
  LookContext context;
  Layers layers;
  item::Reader reader;
  Phase phase = Phase::Items;
  Deadline deadline;
  bool firstAnyway = false;
  size_t next = 0;
  int layer = 0;
  bool lastFixed = false;
  std::vector<Item> items;
  std::vector<Group> groups;
  size_t current = 0;
  std::vector<LookPiece> pieces;
  bool cut = false;
  std::function<bool(size_t)> sized;
};

LookPainter::LookPainter(const json& look, int frame, std::string field, const LookContext& context,
                         Layers layers)
    : s_(std::make_unique<State>(look, frame, std::move(field), context, layers)) {}

LookPainter::~LookPainter() = default;

bool LookPainter::step(Deadline deadline, FirstPart first) {
  return s_->step(deadline, first);
}

bool LookPainter::done() const {
  return s_->phase == State::Phase::Done;
}

std::vector<LookPiece> LookPainter::take() {
  return std::move(s_->pieces);
}

bool LookPainter::cut() const {
  return s_->cut;
}

void LookPainter::onSized(std::function<bool(size_t bytes)> sized) {
  s_->sized = std::move(sized);
}

bool LookPainter::stopped() const {
  return s_->phase == State::Phase::Stopped;
}

std::vector<LookPiece> paintWhole(const json& look, int frame, const std::string& field,
                                  const LookContext& context, Layers layers) {
  LookPainter painter(look, frame, field, context, layers);
  painter.step(Deadline::max(), FirstPart::Anyway);
  return painter.take();
}

}  // namespace roleta
