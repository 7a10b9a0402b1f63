#include "web/page.hpp"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

extern "C" {
// web/page.js
void page_listen();
void page_typing_start(const char* text, double x, double y, double w, double h);
void page_typing_stop();
void page_first_frame();
void page_drawn_whole();
void page_leave();
void page_sound(int on);
int page_gpu_draws();
void page_show(const void* bytes, int w, int h, const SDL_Rect* rects, int count);
}

namespace roleta {

namespace {

constexpr std::uint64_t kPreloadBytesPerFrame = 4u << 20;
// A frame, with the painting ahead after it, takes at most this long: well within an animation
// frame, with room for the browser to put it on the screen.
constexpr std::chrono::microseconds kFrameBudget{12000};

// The keys the game knows, by the names the browser gives them.
constexpr std::array<std::pair<std::string_view, Key>, 6> kKeys{{
    {"Escape", Key::Back},
    {" ", Key::Space},
    {"ArrowLeft", Key::Arrow},
    {"ArrowRight", Key::Arrow},
    {"Enter", Key::Return},
    {"Backspace", Key::Backspace},
}};

// While a field is edited, only these keys are the game's; the rest edit the typing's text.
bool endsEditing(Key key) {
  return key == Key::Return || key == Key::Back;
}

// The length of the longest common start of a and b that ends on a whole UTF-8 character.
size_t commonStart(std::string_view a, std::string_view b) {
  size_t n = 0;
  const size_t most = std::min(a.size(), b.size());
  while (n < most && a[n] == b[n]) ++n;
  while (n > 0 && n < a.size() && (static_cast<unsigned char>(a[n]) & 0xC0) == 0x80) --n;
  return n;
}

size_t characters(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

BrowserPage::BrowserPage(Session& session, LastingFolder& saves)
    : session_(session),
      saves_(saves),
      clock_(SDL_GetPerformanceFrequency(), session.game().stage().ticksPerSecond()) {
  // The page hands keys over itself (web/page.js); SDL listening on the canvas, which never has
  // the focus, leaves the typing input's keys to the typing.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("cannot draw on the page: ") + SDL_GetError());
  // The canvas's size comes from the page's style; SDL follows it, at the device's pixel ratio.
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size("#canvas", &cssW, &cssH);
  window_ = SDL_CreateWindow("Roleta", 0, 0, std::max(1, static_cast<int>(cssW)),
                             std::max(1, static_cast<int>(cssH)),
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr)
    throw std::runtime_error(std::string("cannot draw on the page: ") + SDL_GetError());
  openOutput();
  renderer_->showAds(&session.ads());
  renderer_->showSaveFailures(&session.game().stores().writeFailures());
  sound_ =
      std::make_unique<SpinSound>(assetDir() + "/sounds/spin.wav", SpinSound::WhenSilent::Pause);
  page_listen();
}

BrowserPage::~BrowserPage() {
  sound_.reset();
  renderer_.reset();
  if (picture_ != nullptr) SDL_FreeSurface(picture_);
  if (sdl_ != nullptr) SDL_DestroyRenderer(sdl_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void BrowserPage::openOutput() {
  // SDL_RENDER_DRIVER, when set, says which: "software" for the CPU, any other for SDL's.
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool asked = driver != nullptr && *driver != '\0';
  const bool cpuAsked = asked && SDL_strcasecmp(driver, "software") == 0;
  if (!cpuAsked && (asked || page_gpu_draws() != 0))
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (sdl_ != nullptr) {
    renderer_ = std::make_unique<Renderer>(sdl_, session_.texts(), fontFiles());
    SDL_Log("roleta: drawing on the GPU");
  } else {
    newPicture();
    renderer_ = std::make_unique<Renderer>(session_.texts(), fontFiles());
    SDL_Log("roleta: drawing on the CPU");
  }
}

// On the CPU the frame is drawn into a picture of the canvas's size in pixels, kept from frame
// to frame; a new canvas size brings a new picture.
void BrowserPage::newPicture() {
  int w = 1, h = 1;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  if (picture_ != nullptr && picture_->w == w && picture_->h == h) return;
  if (picture_ != nullptr) {
    // The frame it holds is shown scaled on the new one at once.
    renderer_->keepFrame(picture_);
    SDL_FreeSurface(picture_);
  }
  picture_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32,
                                            SDL_PIXELFORMAT_ARGB8888);
  if (picture_ == nullptr)
    throw std::runtime_error(std::string("cannot draw on the page: ") + SDL_GetError());
  canvasBytes_.assign(static_cast<size_t>(picture_->w) * static_cast<size_t>(picture_->h),
                      0xFF000000u);
}

namespace {

// The picture's parts in rects, copied into the canvas's byte order (R, G, B, A in memory: a
// 0xAABBGGRR word), opaque. Two pixels a step, as the page's WebAssembly has 64-bit words.
void toCanvasOrder(const SDL_Surface& picture, const std::vector<SDL_Rect>& rects,
                   std::uint32_t* out) {
  const int w = picture.w, h = picture.h;
  for (const SDL_Rect& r : rects) {
    const int x0 = std::max(0, r.x), x1 = std::min(w, r.x + r.w);
    const int y0 = std::max(0, r.y), y1 = std::min(h, r.y + r.h);
    for (int y = y0; y < y1; ++y) {
      const auto* in =
          reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(picture.pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * picture.pitch);
      std::uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * w;
      int x = x0;
      for (; x + 2 <= x1; x += 2) {
        std::uint64_t two;
        std::memcpy(&two, in + x, 8);
        two = 0xFF000000FF000000u | (two & 0x0000FF000000FF00u) |
              (two >> 16 & 0x000000FF000000FFu) | (two & 0x000000FF000000FFu) << 16;
        std::memcpy(line + x, &two, 8);
      }
      for (; x < x1; ++x) {
        const std::uint32_t v = in[x];
        line[x] = 0xFF000000u | (v & 0xFF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
      }
    }
  }
}

}  // namespace

void BrowserPage::run() {
  clock_.restart(SDL_GetPerformanceCounter(), TickClock::Due::OneTick);
  emscripten_set_main_loop_arg([](void* self) { static_cast<BrowserPage*>(self)->frame(); }, this,
                               0, false);
}

void BrowserPage::frame() {
  ++loops_;
  Game& game = session_.game();
  // SDL's own input is not used (the page hands it over); its events still tell of a new size
  // and a lost device.
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      if (picture_ != nullptr) newPicture();
      renderer_->invalidate();
    }
    if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET)
      renderer_->forget();
  }
  if (!session_.preloader().done()) session_.preloader().step(kPreloadBytesPerFrame);
  clock_.catchUp(game, SDL_GetPerformanceCounter(), [&] { renderer_->follow(game.stage()); });
  if (game.exitRequested()) {
    // A page cannot end itself: the orderly shutdown, then the page leaves or starts afresh.
    game.shutdown();
    saves_.persist();
    sound_->update(false);
    emscripten_cancel_main_loop();
    page_leave();
    return;
  }
  followEditing();
  followSound(session_.spinSoundOn());
  const bool paintingAhead = draw();
  saves_.persist();
  if (game.stage().atRest() && !paintingAhead && session_.preloader().done() &&
      !renderer_->stale(game.stage()) && !soundOn_)
    rest();
}

// The browser's audio context runs only while the sound does: a silent page does no audio work.
void BrowserPage::followSound(bool playing) {
  sound_->update(playing);
  if (sound_->sounding() == soundOn_) return;
  soundOn_ = sound_->sounding();
  page_sound(soundOn_ ? 1 : 0);
}

// Nothing moves and every look is painted: no animation frame runs until input comes, the page
// changes size or the frame would change by itself (a caret's blink, a notice going away).
void BrowserPage::rest() {
  const std::int64_t waitUs = renderer_->restUs(session_.game().stage());
  emscripten_pause_main_loop();
  resting_ = true;
  wakeTimer_ = emscripten_set_timeout([](void* self) { static_cast<BrowserPage*>(self)->wake(); },
                                      static_cast<double>(waitUs) / 1000, this);
}

void BrowserPage::wake() {
  if (!resting_) return;
  resting_ = false;
  emscripten_clear_timeout(wakeTimer_);
  clock_.wake(session_.game().stage(), SDL_GetPerformanceCounter());
  if (!hidden_) emscripten_resume_main_loop();
}

bool BrowserPage::draw() {
  const Deadline deadline = std::chrono::steady_clock::now() + kFrameBudget;
  Stage& stage = session_.game().stage();
  if (renderer_->stale(stage)) {
    const std::vector<SDL_Rect>& rects = renderer_->draw(stage, picture_, deadline);
    if (!rects.empty() && picture_ != nullptr) {
      toCanvasOrder(*picture_, rects, canvasBytes_.data());
      page_show(canvasBytes_.data(), picture_->w, picture_->h, rects.data(),
                static_cast<int>(rects.size()));
    }
    if (!rects.empty() && sdl_ != nullptr) SDL_RenderPresent(sdl_);
    if (!rects.empty()) outputSize(shownW_, shownH_);
    if (!rects.empty() && ++shownFrames_ == 1) page_first_frame();
    // The first picture with every look in it: what the player waited for.
    if (!drawnWhole_ && !renderer_->stale(stage)) {
      drawnWhole_ = true;
      page_drawn_whole();
    }
  }
  return renderer_->workAhead(stage, deadline);
}

void BrowserPage::outputSize(int& w, int& h) const {
  w = h = 1;
  if (sdl_ != nullptr) {
    SDL_GetRendererOutputSize(sdl_, &w, &h);
  } else {
    w = picture_->w;
    h = picture_->h;
  }
}

double BrowserPage::cssToOutput() const {
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  outputSize(ow, oh);
  return static_cast<double>(ow) / std::max(1, ww);
}

Letterbox BrowserPage::letterbox() const {
  int ow = 1, oh = 1;
  outputSize(ow, oh);
  return letterboxFor(ow, oh, session_.game().stage().scene());
}

void BrowserPage::press(double x, double y) {
  wake();
  double sx = 0, sy = 0;
  const double k = cssToOutput();
  if (letterbox().toStage(x * k, y * k, sx, sy)) session_.game().press(sx, sy);
  afterInput();
}

bool BrowserPage::key(std::string_view name, bool repeat) {
  wake();
  Game& game = session_.game();
  for (const auto& [keyName, key] : kKeys) {
    if (keyName != name) continue;
    if (game.stage().editing() != nullptr && !endsEditing(key)) return false;
    // A held key repeats; only its first press counts, else holding space would spin and stop
    // over and over.
    if (!repeat) game.pressKey(key);
    afterInput();
    return true;
  }
  return false;
}

const std::string& BrowserPage::typed(std::string_view text) {
  wake();
  Stage& stage = session_.game().stage();
  if (FrameView* field = stage.editing()) {
    // The input may have changed anywhere (a word corrected, a character put in the middle):
    // the field drops what differs at its end and takes the input's rest.
    const std::string old = field->text();
    const size_t same = commonStart(old, text);
    for (size_t n = characters(std::string_view(old).substr(same)); n > 0; --n) stage.backspace();
    stage.typeText(text.substr(same));
    shown_ = field->text();
  }
  afterInput();
  return shown_;
}

void BrowserPage::typingBlurred() {
  wake();
  if (session_.game().stage().editing() != nullptr) session_.game().stage().endEditing();
  afterInput();
}

void BrowserPage::hide() {
  if (hidden_) return;
  hidden_ = true;
  wake();
  emscripten_pause_main_loop();
  sound_->update(false);
  // What still fades is cut short: a page in the background sounds nothing.
  soundOn_ = false;
  page_sound(0);
  session_.game().shutdown();
  saves_.persist();
}

void BrowserPage::show() {
  if (!hidden_) return;
  hidden_ = false;
  // The time away is no time of the game's: the wheel goes on where it stopped.
  clock_.restart(SDL_GetPerformanceCounter(), TickClock::Due::Nothing);
  // What the canvas held may have gone with the page's layers: the next frame is drawn whole.
  renderer_->invalidate();
  emscripten_resume_main_loop();
}

void BrowserPage::afterInput() {
  followEditing();
  saves_.persist();
}

// The typing input follows editing, placed over the field, so the phone keeps it in view.
void BrowserPage::followEditing() {
  Stage& stage = session_.game().stage();
  const FrameView* field = stage.editing();
  if (field == typingFor_) return;
  typingFor_ = field;
  if (field == nullptr) {
    page_typing_stop();
    return;
  }
  shown_ = field->text();
  const ViewSpec& spec = field->spec();
  double x = 0, y = 0, px = 0, py = 0;
  stage.centreOf(*field, x, y);
  const Letterbox box = letterbox();
  box.toOutput(x, y, px, py);
  const double k = cssToOutput();
  const double w = spec.hit ? spec.hit->w * box.scale / k : 0;
  const double h = spec.hit ? spec.hit->h * box.scale / k : 0;
  page_typing_start(shown_.c_str(), px / k - w / 2, py / k - h / 2, w, h);
}

std::string BrowserPage::describe(std::string_view path) {
  Stage& stage = session_.game().stage();
  FrameView* v = stage.find(path);
  if (v == nullptr) return "null";
  double x = 0, y = 0, px = 0, py = 0;
  stage.centreOf(*v, x, y);
  letterbox().toOutput(x, y, px, py);
  const double k = cssToOutput();
  nlohmann::json out = {
      {"frame", v->frame()}, {"frames", v->frameCount()}, {"running", v->running()},
      {"shown", v->shown()}, {"rotation", v->rotation()}, {"x", px / k},
      {"y", py / k}};
  if (v->isTextField()) out["text"] = v->text();
  return out.dump();
}

std::string BrowserPage::drawing() const {
  const nlohmann::json out = {{"frames", shownFrames_},
                              {"settled", !renderer_->stale(session_.game().stage())},
                              {"loops", loops_},
                              {"resting", resting_},
                              {"size", {shownW_, shownH_}},
                              {"on", sdl_ != nullptr ? "gpu" : "cpu"}};
  return out.dump();
}

}  // namespace roleta
