#include "desktop/window.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "platform/tick_clock.hpp"

namespace roleta {

namespace {

constexpr std::uint64_t kPreloadBytesPerFrame = 4u << 20;
// A frame, with the painting ahead after it, takes at most this long: well within a tick.
constexpr std::chrono::microseconds kFrameBudget{6000};

// The keys the game knows, by the SDL keys that press them.
constexpr std::array<std::pair<SDL_Keycode, Key>, 8> kKeys{{
    {SDLK_ESCAPE, Key::Back},
    {SDLK_AC_BACK, Key::Back},
    {SDLK_SPACE, Key::Space},
    {SDLK_LEFT, Key::Arrow},
    {SDLK_RIGHT, Key::Arrow},
    {SDLK_RETURN, Key::Return},
    {SDLK_KP_ENTER, Key::Return},
    {SDLK_BACKSPACE, Key::Backspace},
}};

// The largest window of the stage's shape that fits the screen.
void windowSize(const Scene& scene, int& w, int& h) {
  SDL_Rect usable{0, 0, 1280, 800};
  SDL_GetDisplayUsableBounds(0, &usable);
  const double scale =
      std::min({1.0, (usable.h - 60) / scene.height, (usable.w - 20) / scene.width});
  w = static_cast<int>(scene.width * scale);
  h = static_cast<int>(scene.height * scale);
}

// Whether the machine may have a GPU at all: on Linux every one has a device node, so without
// any the only OpenGL there is a CPU rasteriser, and starting one only to find that out costs a
// tenth of a second and tens of megabytes.
bool mayHaveGpu() {
#ifdef __linux__
  std::error_code ec;
  return std::filesystem::exists("/dev/dri", ec) || std::filesystem::exists("/dev/nvidiactl", ec);
#else
  return true;
#endif
}

// Whether an SDL renderer draws on the CPU after all: SDL's own, or OpenGL by Mesa's llvmpipe or
// softpipe.
bool drawsOnCpu(SDL_Renderer* sdl) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(sdl, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0)
    return true;
  if (std::string_view(info.name).find("opengl") == std::string_view::npos) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get != nullptr ? get(0x1F01 /* GL_RENDERER */) : nullptr;
  if (name == nullptr) return false;
  std::string gl(reinterpret_cast<const char*>(name));
  std::transform(gl.begin(), gl.end(), gl.begin(), [](unsigned char c) { return std::tolower(c); });
  return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
         gl.find("software rasterizer") != std::string::npos;
}

}  // namespace

GameWindow::GameWindow(Session& session) : session_(session) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  int w = 0, h = 0;
  windowSize(session.game().stage().scene(), w, h);
  window_ = SDL_CreateWindow("Roleta", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr)
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  openOutput();
  renderer_->showAds(&session.ads());
  renderer_->showSaveFailures(&session.game().stores().writeFailures());
  sound_ =
      std::make_unique<SpinSound>(assetDir() + "/sounds/spin.wav", SpinSound::WhenSilent::Close);
  SDL_StopTextInput();
  SDL_AddEventWatch(&GameWindow::watchApp, this);
}

GameWindow::~GameWindow() {
  SDL_DelEventWatch(&GameWindow::watchApp, this);
  sound_.reset();
  renderer_.reset();
  if (sdl_ != nullptr) SDL_DestroyRenderer(sdl_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void GameWindow::openOutput() {
  // SDL_RENDER_DRIVER, when set, says which: "software" for the CPU, any other for SDL's.
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool asked = driver != nullptr && *driver != '\0';
  const bool cpuAsked = asked && SDL_strcasecmp(driver, "software") == 0;
  if (!cpuAsked && (asked || mayHaveGpu())) {
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (sdl_ != nullptr && !asked && drawsOnCpu(sdl_)) {
      SDL_DestroyRenderer(sdl_);
      sdl_ = nullptr;
    }
  }
  if (sdl_ == nullptr) {
    // The framebuffer of the window itself, not one SDL would show through OpenGL again.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    surface_ = SDL_GetWindowSurface(window_);
    const Uint32 format = surface_ != nullptr ? surface_->format->format : 0;
    if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) {
      surface_ = nullptr;
      sdl_ = SDL_CreateRenderer(window_, -1, 0);
    }
  }
  if (sdl_ == nullptr && surface_ == nullptr) {
    SDL_DestroyWindow(window_);
    throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
  }
  renderer_ = sdl_ != nullptr ? std::make_unique<Renderer>(sdl_, session_.texts(), fontFiles())
                              : std::make_unique<Renderer>(session_.texts(), fontFiles());
}

int GameWindow::play() {
  Game& game = session_.game();
  Stage& stage = game.stage();
  const std::uint64_t freq = SDL_GetPerformanceFrequency();
  TickClock tickClock(freq, stage.ticksPerSecond());
  tickClock.restart(SDL_GetPerformanceCounter(), TickClock::Due::OneTick);
  bool resting = false;
  for (;;) {
    if (resting) {
      // Nothing moves: asleep until an event comes or the frame would change by itself; the
      // ticks slept through did nothing, so they are passed over at once.
      SDL_WaitEventTimeout(nullptr, static_cast<int>(renderer_->restUs(stage) / 1000));
      tickClock.wake(stage, SDL_GetPerformanceCounter());
    }
    // Asleep until the next tick is due, unless an event comes first.
    const int waitMs = resting ? 0 : static_cast<int>(tickClock.untilDue() * 1000 / freq);
    if (pumpEvents(waitMs) == Events::Close) game.requestExit(0);
    if (!session_.preloader().done()) session_.preloader().step(kPreloadBytesPerFrame);
    tickClock.catchUp(game, SDL_GetPerformanceCounter(), [&] { renderer_->follow(stage); });
    if (auto code = game.exitRequested()) {
      game.shutdown();
      return *code;
    }
    sound_->update(session_.spinSoundOn());
    const Ahead ahead = frame();
    resting = stage.atRest() && ahead == Ahead::Done && session_.preloader().done() &&
              !renderer_->stale(stage) && !sound_->sounding();
  }
}

void GameWindow::present() {
  // Between script commands real input reaches the game as in play; closing asks for the exit.
  if (pumpEvents(0) == Events::Close) session_.game().requestExit(0);
  sound_->update(session_.spinSoundOn());
  frame();
}

GameWindow::Ahead GameWindow::frame() {
  const Deadline deadline = std::chrono::steady_clock::now() + kFrameBudget;
  Stage& stage = session_.game().stage();
  if (renderer_->stale(stage)) {
    const std::vector<SDL_Rect>& rects = renderer_->draw(stage, surface_, deadline);
    if (!rects.empty() && surface_ != nullptr && !showWhole_)
      SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    if (!rects.empty() && sdl_ != nullptr) SDL_RenderPresent(sdl_);
  }
  if (showWhole_ && surface_ != nullptr) SDL_UpdateWindowSurface(window_);
  showWhole_ = false;
  return renderer_->workAhead(stage, deadline) ? Ahead::More : Ahead::Done;
}

bool GameWindow::screenshot(const std::string& file) {
  Stage& stage = session_.game().stage();
  renderer_->invalidate();
  renderer_->draw(stage, surface_, Deadline::max());
  return surface_ != nullptr ? writeScreenshot(surface_, file) : writeScreenshot(sdl_, file);
}

GameWindow::Events GameWindow::pumpEvents(int waitMs) {
  Events outcome = Events::GoOn;
  SDL_Event e;
  if (waitMs > 0 && SDL_WaitEventTimeout(&e, waitMs) != 0) handle(e, outcome);
  while (SDL_PollEvent(&e)) handle(e, outcome);
  syncTextInput();
  return outcome;
}

void GameWindow::outputSize(int& w, int& h) const {
  w = h = 1;
  if (sdl_ != nullptr)
    SDL_GetRendererOutputSize(sdl_, &w, &h);
  else
    SDL_GetWindowSizeInPixels(window_, &w, &h);
}

void GameWindow::pointerDown(double px, double py) {
  int ow = 1, oh = 1;
  outputSize(ow, oh);
  double x = 0, y = 0;
  if (letterboxFor(ow, oh, session_.game().stage().scene()).toStage(px, py, x, y))
    session_.game().press(x, y);
}

// Text input follows editing; the input rectangle is the field's, so a phone's keyboard
// leaves it in view.
void GameWindow::syncTextInput() {
  Stage& stage = session_.game().stage();
  FrameView* field = stage.editing();
  // A press on another field moves editing there straight away, so the field is followed too.
  if (field == textInputFor_) return;
  textInputFor_ = field;
  if (field == nullptr) {
    SDL_StopTextInput();
    return;
  }
  double x = 0, y = 0, px = 0, py = 0;
  stage.centreOf(*field, x, y);
  int ww = 1, wh = 1, ow = 1, oh = 1;
  outputSize(ow, oh);
  const Letterbox box = letterboxFor(ow, oh, stage.scene());
  box.toOutput(x, y, px, py);
  // The rectangle is in window units, which a high-DPI output divides into more pixels.
  SDL_GetWindowSize(window_, &ww, &wh);
  const double toWindow = static_cast<double>(ww) / std::max(1, ow);
  const int half = static_cast<int>(80 * box.scale * toWindow);
  SDL_Rect rect{static_cast<int>(px * toWindow) - half, static_cast<int>(py * toWindow) - half / 2,
                2 * half, half};
  SDL_SetTextInputRect(&rect);
  SDL_StartTextInput();
}

// A phone may end a game it has sent to the background without a word: going there is an
// orderly shutdown, and the game goes on if it comes back. SDL asks for these in a watch.
int GameWindow::watchApp(void* self, SDL_Event* e) {
  if (e->type == SDL_APP_WILLENTERBACKGROUND || e->type == SDL_APP_DIDENTERBACKGROUND ||
      e->type == SDL_APP_TERMINATING)
    static_cast<GameWindow*>(self)->session_.game().shutdown();
  return 1;
}

void GameWindow::handle(const SDL_Event& e, Events& outcome) {
  Game& game = session_.game();
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  outputSize(ow, oh);
  switch (e.type) {
    case SDL_QUIT:
      outcome = Events::Close;
      break;
    case SDL_MOUSEBUTTONDOWN:
      // A touch already arrives as a finger event; its mouse copy is not a second tap.
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        pointerDown(e.button.x * static_cast<double>(ow) / std::max(1, ww),
                    e.button.y * static_cast<double>(oh) / std::max(1, wh));
      break;
    case SDL_FINGERDOWN:
      pointerDown(e.tfinger.x * static_cast<double>(ow), e.tfinger.y * static_cast<double>(oh));
      break;
    case SDL_TEXTINPUT:
      game.stage().typeText(e.text.text);
      break;
    case SDL_KEYDOWN: {
      // A held key repeats; only its first press counts, else holding space would spin and
      // stop over and over. Backspace alone repeats, as in any text field.
      const SDL_Keycode sym = e.key.keysym.sym;
      for (const auto& [code, key] : kKeys)
        if (code == sym && (e.key.repeat == 0 || key == Key::Backspace)) game.pressKey(key);
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && game.stage().editing() != nullptr)
        game.stage().endEditing();
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // A new size: a new framebuffer, the frame before drawn on it scaled at once.
        if (surface_ != nullptr) {
          renderer_->keepFrame(surface_);
          surface_ = SDL_GetWindowSurface(window_);
        }
        renderer_->invalidate();
      }
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        // The framebuffer still holds the frame: shown again whole. A GPU draws it again.
        if (surface_ != nullptr)
          showWhole_ = true;
        else
          renderer_->invalidate();
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The textures went with the device: every look is painted again.
      renderer_->forget();
      break;
    default:
      break;
  }
}

}  // namespace roleta
