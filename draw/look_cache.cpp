#include "draw/look_cache.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "app/frame_view.hpp"
#include "app/stage.hpp"
#include "app/texts.hpp"
#include "draw/smear.hpp"

namespace roleta {

namespace {

// The arc a fast face is smeared over: about what a camera's shutter sees of a wheel turning
// ten times a second.
constexpr double kSmearArc = 36;

// Where keepOrder() puts a layer: drawn in the current frame; past the views shown, wanted by
// the last walk for a view not shown; past those, not wanted.
constexpr std::uint64_t kDrawnNow = 0, kHidden = 1ull << 40, kUnwanted = 1ull << 50;

// On a GPU, which holds its own copy of each piece, a layer's pixels go, but for those of its
// turning pieces while a smear is still to be painted from them.
enum class Turning { Keep, LetGo };
void letPixelsGo(Painted& layer, Turning turning) {
  for (Piece& p : layer.pieces)
    if (p.texture && (p.still || turning == Turning::LetGo)) p.canvas.reset();
}

// Whether a GPU took the pixels of any of a layer's turning pieces.
bool turningPixelsGone(const Painted& layer) {
  return std::any_of(layer.pieces.begin(), layer.pieces.end(),
                     [](const Piece& p) { return !p.still && p.texture && !p.canvas; });
}

// Whether an upright piece is drawn while its view stands unturned.
bool drawnUnturned(const Piece& p) {
  if (p.upright == Upright::Always) return true;
  const bool over = std::cos(p.angle * kPi / 180) < -0.02;
  return over == (p.upright == Upright::Flipped);
}

// How far a piece's painted pixels reach from its view's origin, which a turn keeps them within.
double reachOf(const Piece& p) {
  double far = 0;
  auto corner = [&](double x, double y) { far = std::max(far, std::hypot(x, y)); };
  if (!p.canvas) {
    for (int x : {p.x, p.x + p.w})
      for (int y : {p.y, p.y + p.h}) corner(x, y);
    return far;
  }
  // Rows scanned from each end for their first and last painted pixel.
  for (int y = 0; y < p.h; ++y) {
    const std::uint32_t* row = p.canvas->row(y);
    int a = 0, b = p.w - 1;
    while (a <= b && (row[a] >> 24) == 0) ++a;
    while (b >= a && (row[b] >> 24) == 0) --b;
    if (a > b) continue;
    corner(p.x + a, p.y + y), corner(p.x + a, p.y + y + 1);
    corner(p.x + b + 1, p.y + y), corner(p.x + b + 1, p.y + y + 1);
  }
  return far;
}

}  // namespace

struct LookCache::Job {
  Key key;
  Need need = Need::Ahead;
  std::uint64_t walk = 0, rank = 0;  // the walk that last asked for it, and how soon
  double scale = 0;
  const FrameView* owner = nullptr;
  double atX = 0, atY = 0;
  bool begun = false;
  std::unique_ptr<LookPainter> painter;
  std::unique_ptr<SmearPainter> smear;
  // No room was left for its canvases.
  bool refused() const { return painter && painter->stopped(); }
  bool step(Deadline deadline, FirstPart first) {
    begun = true;
    return painter ? painter->step(deadline, first) : smear->step(deadline);
  }
};

size_t LookCache::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<int>()(k.content) * static_cast<size_t>(0x9E3779B97F4A7C15u);
  h ^= std::hash<int>()(k.frame) + 0x7F4A7C15u + (h << 6) + (h >> 2);
  h ^= static_cast<size_t>(k.kind) * 0x51ED27u;
  if (!k.field.empty()) h ^= std::hash<std::string>()(k.field) + (h << 6);
  return h;
}

LookCache::LookCache(const GameTexts& texts, TextFonts& fonts) : texts_(texts), fonts_(fonts) {}

LookCache::~LookCache() = default;

int LookCache::contentOf(const nlohmann::json& look) {
  if (auto it = contentByLook_.find(&look); it != contentByLook_.end()) return it->second;
  // Looks written alike are one content, found by their hash and then compared.
  const size_t hash = std::hash<nlohmann::json>()(look);
  auto [from, to] = contentByHash_.equal_range(hash);
  auto same =
      std::find_if(from, to, [&](const auto& c) { return *contents_[c.second].look == look; });
  int content = 0;
  if (same != to) {
    content = same->second;
  } else {
    content = static_cast<int>(contents_.size());
    contents_.push_back({&look, layersOf(look, texts_), framesAlike(look, texts_)});
    contentByHash_.emplace(hash, content);
  }
  contentByLook_.emplace(&look, content);
  return content;
}

bool LookCache::shapesByFrame(const nlohmann::json& look) {
  return !contents_[static_cast<size_t>(contentOf(look))].alike.empty();
}

LookCache::Key LookCache::keyOf(int content, int frame, Kind kind, std::string_view field) const {
  const Content& c = contents_[static_cast<size_t>(content)];
  if (kind == Kind::Fixed) return {content, 0, kind, std::string()};
  if (!c.alike.empty() && frame >= 1)
    frame = c.alike[std::min(static_cast<size_t>(frame), c.alike.size()) - 1];
  return {content, frame, kind, c.layers.field ? std::string(field) : std::string()};
}

bool LookCache::fresh(const Painted& p, double scale, const FrameView& view,
                      const Place& place) const {
  if (p.scale != scale || (p.solids && !place.upright)) return false;
  return !p.cut || (p.owner == &view && std::abs(p.atX - place.atX) < 1e-6 &&
                    std::abs(p.atY - place.atY) < 1e-6);
}

void LookCache::find(const FrameView& view, const nlohmann::json& look, int frame,
                     std::string_view field, double scale, const Place& place, Need need,
                     Found& out, Layered layered) {
  out.pieces.clear();
  out.complete = out.exact = true;
  out.smear = nullptr;
  const int content = contentOf(look);
  const LookLayers& layers = contents_[static_cast<size_t>(content)].layers;
  const Painted* parts[2] = {nullptr, nullptr};
  int n = 0;
  for (Kind kind : {Kind::Fixed, Kind::PerFrame}) {
    if (!(kind == Kind::Fixed ? layers.fixed : layers.perFrame)) continue;
    if (kind == Kind::PerFrame && layered == Layered::Shared) continue;
    const Key key = keyOf(content, frame, kind, field);
    auto it = painted_.find(key);
    if (it == painted_.end()) {
      out.complete = out.exact = false;
      ask(key, need, scale, view, place);
      continue;
    }
    Painted& p = *it->second;
    if (need == Need::Now)
      p.used = frame_;
    else
      want(p);
    if (!fresh(p, scale, view, place)) {
      out.exact = false;
      ask(key, need, scale, view, place);
    }
    parts[n++] = &p;
  }
  // The two kinds' pieces merged by layer, each kind's pieces already in order.
  size_t i = 0, k = 0;
  const std::vector<Piece> none;
  const std::vector<Piece>& a = parts[0] ? parts[0]->pieces : none;
  const std::vector<Piece>& b = parts[1] ? parts[1]->pieces : none;
  while (i < a.size() || k < b.size()) {
    if (k >= b.size() || (i < a.size() && a[i].layer <= b[k].layer))
      out.pieces.push_back(&a[i++]);
    else
      out.pieces.push_back(&b[k++]);
  }
}

size_t LookCache::bytesInMemory() const {
  size_t held = 0;
  for (const auto& [key, painted] : painted_)
    for (const Piece& p : painted->pieces)
      if (p.canvas) held += static_cast<size_t>(p.canvas->width()) * p.canvas->height() * 4;
  return held;
}

void LookCache::smearsFrom(const nlohmann::json& look) {
  contents_[static_cast<size_t>(contentOf(look))].smeared = true;
}

const Painted* LookCache::smear(const FrameView& view, const nlohmann::json& look, int frame,
                                std::string_view field, double scale, const Place& place) {
  const int content = contentOf(look);
  const Key key = keyOf(content, frame, Kind::Smear, field);
  // One painted at another scale is drawn scaled while it is made again.
  const Painted* before = nullptr;
  if (auto it = painted_.find(key); it != painted_.end()) {
    it->second->used = frame_;
    if (it->second->scale == scale * SmearPainter::kScale) return it->second.get();
    before = it->second.get();
  }
  if (std::any_of(jobs_.begin(), jobs_.end(), [&](const auto& j) { return j->key == key; }))
    return before;
  // Made from the look's layers as painted at this scale, with their pixels.
  Content& face = contents_[static_cast<size_t>(content)];
  face.smeared = true;
  std::vector<std::shared_ptr<const Painted>> sources;
  bool whole = true;
  for (Kind kind : {Kind::Fixed, Kind::PerFrame}) {
    if (!(kind == Kind::Fixed ? face.layers.fixed : face.layers.perFrame)) continue;
    const Key layer = keyOf(content, frame, kind, field);
    auto it = painted_.find(layer);
    if (it == painted_.end() || it->second->scale != scale) return before;
    if (turningPixelsGone(*it->second)) {
      ask(layer, Need::Soon, scale, view, place);
      whole = false;
    }
    sources.push_back(it->second);
  }
  if (!whole) return before;
  std::vector<const Piece*> pieces;
  for (const auto& p : sources)
    for (const Piece& piece : p->pieces)
      if (!piece.still && piece.canvas && drawnUnturned(piece)) pieces.push_back(&piece);
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece* x, const Piece* y) { return x->layer < y->layer; });
  // A smear only adds to a face already drawn sharp: it waits behind every look needed now, first
  // of those asked for ahead.
  auto job = std::make_unique<Job>();
  job->key = key;
  job->need = Need::Ahead;
  job->walk = walk_;
  job->rank = ++rank_;
  job->begun = true;
  job->scale = scale * SmearPainter::kScale;
  job->owner = &view;
  job->smear = std::make_unique<SmearPainter>(std::move(pieces), std::move(sources), kSmearArc);
  auto at = std::find_if(jobs_.begin(), jobs_.end(),
                         [](const auto& j) { return j->need == Need::Ahead; });
  jobs_.insert(at, std::move(job));
  return before;
}

bool LookCache::ready(const nlohmann::json& look, int frame, std::string_view field, double scale,
                      Layered layered) {
  auto known = contentByLook_.find(&look);
  if (known == contentByLook_.end()) return false;
  const LookLayers& layers = contents_[static_cast<size_t>(known->second)].layers;
  for (Kind kind : {Kind::Fixed, Kind::PerFrame}) {
    if (!(kind == Kind::Fixed ? layers.fixed : layers.perFrame)) continue;
    if (kind == Kind::PerFrame && layered == Layered::Shared) continue;
    auto it = painted_.find(keyOf(known->second, frame, kind, field));
    if (it == painted_.end()) return false;
    want(*it->second);
    if (it->second->scale != scale) return false;
  }
  return true;
}

void LookCache::ask(const Key& key, Need need, double scale, const FrameView& view,
                    const Place& place) {
  auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& j) { return j->key == key; });
  if (it != jobs_.end()) {
    Job& job = **it;
    if (job.walk != walk_) {
      job.walk = walk_;
      job.rank = ++rank_;
    }
    // A look two views share is painted once, for the view that asked first: begun again for
    // each in turn, neither would ever be done where frames are short. Once painted, a piece
    // cut to where its view stood serves only that view, and the other asks again.
    const bool moved = job.scale != scale;
    if (!moved && need >= job.need) return;
    if (moved) {
      jobs_.erase(it);
    } else {
      // Asked for sooner than before: it goes after the others wanted as soon.
      std::unique_ptr<Job> keep = std::move(*it);
      jobs_.erase(it);
      keep->need = need;
      enqueue(std::move(keep));
      return;
    }
  }
  const std::uint64_t rank = ++rank_;
  // A look asked for ahead that would wait for room is not asked for at all: work() would only
  // drop it, and it is asked for again at the next walk.
  if (need == Need::Ahead && !roomAhead(keepOrder(walk_, rank, 0))) return;
  // Nor is one that found too little room for its canvases at this scale, until there is enough.
  if (auto known = refused_.find(key);
      known != refused_.end() && need != Need::Now && known->second.scale == scale) {
    known->second.walk = walk_;
    if (keptBefore(keepOrder(walk_, rank, 0), key) + known->second.bytes > budget_) return;
  }
  const Content& content = contents_[static_cast<size_t>(key.content)];
  // Nothing of a look is painted further out than about twice the stage's size.
  LookContext context{texts_,        fonts_,        scale,        4000 * scale,
                      place.upright, place.visible, place.upright};
  auto job = std::make_unique<Job>();
  job->key = key;
  job->need = need;
  job->walk = walk_;
  job->rank = rank;
  job->scale = scale;
  job->owner = &view;
  job->atX = place.atX;
  job->atY = place.atY;
  job->painter = std::make_unique<LookPainter>(
      *content.look, key.frame == 0 ? 1 : key.frame, key.field, context,
      key.kind == Kind::Fixed ? Layers::Fixed : Layers::PerFrame);
  // What a painting will take counts against the budget from the moment it is known, so that
  // the painted pixels never pass it by a look's worth (a whole-screen background) in between.
  job->painter->onSized(
      [this, &painting = *job](size_t bytes) { return makeRoom(painting, bytes); });
  enqueue(std::move(job));
}

void LookCache::enqueue(std::unique_ptr<Job> job) {
  // A look goes after those asked for before as soon, ahead of those wanted later.
  auto at =
      std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& j) { return j->need > job->need; });
  jobs_.insert(at, std::move(job));
}

bool LookCache::work(Deadline deadline, Need upTo, FirstPart first) {
  while (!jobs_.empty()) {
    Job& job = *jobs_.front();
    if (job.need > upTo) break;
    // Looks asked for ahead wait while what is kept before them mostly takes the budget, so
    // they never push out what is.
    if (job.need == Need::Ahead && !job.begun && !roomBefore(keepOrder(job.walk, job.rank, 0))) {
      jobs_.pop_front();
      continue;
    }
    if (!job.step(deadline, std::exchange(first, FirstPart::IfItFits))) {
      if (!job.refused()) break;
      jobs_.pop_front();
      continue;
    }
    finish(job);
    jobs_.pop_front();
  }
  return !jobs_.empty();
}

bool LookCache::needing() const {
  return !jobs_.empty() && jobs_.front()->need == Need::Now;
}

bool LookCache::roomBefore(std::uint64_t order) const {
  return keptBefore(order) <= budget_ / 4 * 3;
}

bool LookCache::roomAhead(std::uint64_t order) {
  // What is kept before an order only grows through a walk, as the walk wants more and asks
  // later: once there is no room at one order, there is none at any after it.
  if (order >= noRoomFrom_) return false;
  if (roomBefore(order)) return true;
  noRoomFrom_ = order;
  return false;
}

void LookCache::beginWalk() {
  std::erase_if(jobs_, [](const auto& j) { return j->need != Need::Now && !j->begun; });
  noRoomFrom_ = std::numeric_limits<std::uint64_t>::max();
  // What the last walk did not ask for is forgotten (a field's text typed over).
  std::erase_if(refused_, [&](const auto& r) { return r.second.walk < walk_; });
  ++walk_;
  rank_ = 0;
  shownRanks_ = std::numeric_limits<std::uint64_t>::max();
}

void LookCache::beginHiddenViews() {
  shownRanks_ = rank_;
}

std::uint64_t LookCache::keepOrder(std::uint64_t wanted, std::uint64_t rank,
                                   std::uint64_t used) const {
  if (used == frame_) return kDrawnNow;
  if (wanted == walk_ && rank <= shownRanks_) return rank;
  return (wanted == walk_ ? kHidden : kUnwanted) + frame_ - std::min(used, frame_);
}

void LookCache::want(Painted& p) {
  if (p.wanted == walk_) return;
  p.wanted = walk_;
  p.rank = ++rank_;
}

size_t LookCache::keptBefore(std::uint64_t order) const {
  size_t bytes = 0;
  for (const auto& [key, p] : painted_)
    if (keepOrder(p->wanted, p->rank, p->used) < order) bytes += p->bytes;
  return bytes;
}

size_t LookCache::keptBefore(std::uint64_t order, const Key& besides) const {
  size_t bytes = keptBefore(order);
  if (auto own = painted_.find(besides); own != painted_.end()) {
    const Painted& p = *own->second;
    if (keepOrder(p.wanted, p.rank, p.used) < order) bytes -= p.bytes;
  }
  return bytes;
}

void LookCache::endWalk() {
  // Only past the share of the budget that looks asked for ahead may fill: layers that come back
  // (a card's pages) stay while there is room.
  shrinkTo(budget_ / 4 * 3, kUnwanted - 1);
}

void LookCache::shrinkTo(size_t bytes, std::uint64_t after) {
  if (bytes_ <= bytes) return;
  std::vector<std::pair<std::uint64_t, Key>> idle;
  for (const auto& [key, p] : painted_)
    if (const std::uint64_t order = keepOrder(p->wanted, p->rank, p->used); order > after)
      idle.push_back({order, key});
  std::sort(idle.begin(), idle.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [order, key] : idle) {
    if (bytes_ <= bytes) break;
    drop(key);
  }
}

bool LookCache::makeRoom(const Job& job, size_t bytes) {
  refused_.erase(job.key);
  if (job.need == Need::Now) {
    shrinkTo(budget_ - std::min(budget_, bytes), kDrawnNow);
    return true;
  }
  const std::uint64_t order = keepOrder(job.walk, job.rank, 0);
  if (keptBefore(order, job.key) + bytes > budget_) {
    refused_[job.key] = {bytes, job.scale, job.walk};
    return false;
  }
  shrinkTo(budget_ - bytes, order);
  return true;
}

void LookCache::finish(Job& job) {
  auto painted = std::make_shared<Painted>();
  painted->scale = job.scale;
  painted->used = frame_;
  painted->wanted = job.walk;
  painted->rank = job.rank;
  if (job.painter) {
    painted->cut = job.painter->cut();
    painted->owner = job.owner;
    painted->atX = job.atX;
    painted->atY = job.atY;
    for (LookPiece& lp : job.painter->take()) {
      Piece p;
      p.x = lp.x, p.y = lp.y, p.w = lp.w, p.h = lp.h;
      p.canvas = std::move(lp.canvas);
      p.solid = lp.solid;
      p.opaque = p.canvas ? p.canvas->opaque() : (p.solid >> 24) == 255;
      p.upright = lp.upright;
      p.angle = lp.angle;
      p.turn = lp.turn;
      p.still = lp.still;
      p.when = lp.when.empty() ? nullptr : job.owner->stage().find(lp.when);
      p.layer = lp.layer;
      painted->pieces.push_back(std::move(p));
    }
  } else if (std::unique_ptr<Piece> p = job.smear->take()) {
    painted->pieces.push_back(std::move(*p));
  }
  for (Piece& p : painted->pieces) {
    painted->solids = painted->solids || !p.canvas;
    p.reach = reachOf(p);
    p.serial = ++serial_;
    p.scale = job.scale;
    if (finish_) finish_(p);
    painted->bytes += static_cast<size_t>(p.canvas || p.texture ? p.w : 0) * p.h * 4;
  }
  // A smeared face keeps its turning pixels for its smear (those its frames share, for good).
  const bool smearedFrom =
      job.key.kind != Kind::Smear && contents_[static_cast<size_t>(job.key.content)].smeared;
  letPixelsGo(*painted, smearedFrom ? Turning::Keep : Turning::LetGo);
  // The face's own frame has served its smear. Painted again at another scale, it keeps its
  // turning pixels until its smear at that scale is painted.
  if (job.smear) {
    auto source = painted_.find(Key{job.key.content, job.key.frame, Kind::PerFrame, job.key.field});
    if (source != painted_.end() && source->second->scale * SmearPainter::kScale == job.scale)
      letPixelsGo(*source->second, Turning::LetGo);
  }
  if (job.need == Need::Now) ++waited_;
  drop(job.key);
  bytes_ += painted->bytes;
  painted_[job.key] = std::move(painted);
}

void LookCache::drop(const Key& key) {
  auto it = painted_.find(key);
  if (it == painted_.end()) return;
  bytes_ -= it->second->bytes;
  painted_.erase(it);
}

void LookCache::endFrame() {
  shrinkTo(budget_, kDrawnNow);
}

void LookCache::clear() {
  painted_.clear();
  refused_.clear();
  jobs_.clear();
  bytes_ = 0;
}

}  // namespace roleta
