#include "desktop/window.hpp"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "draw/house_ads.hpp"

namespace roleta {

namespace {

constexpr int kMaxCatchUpTicks = 4;
constexpr std::uint64_t kPreloadBytesPerFrame = 4u << 20;

// The largest window of the stage's shape that fits the screen.
void windowSize(const Scene& scene, int& w, int& h) {
  SDL_Rect usable{0, 0, 1280, 800};
  SDL_GetDisplayUsableBounds(0, &usable);
  const double scale =
      std::min({1.0, (usable.h - 60) / scene.height, (usable.w - 20) / scene.width});
  w = static_cast<int>(scene.width * scale);
  h = static_cast<int>(scene.height * scale);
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
  sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (sdl_ == nullptr) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (sdl_ == nullptr) {
    SDL_DestroyWindow(window_);
    throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
  }
  renderer_ = std::make_unique<Renderer>(sdl_, session.texts(), fontFiles(), assetDir());
  houseAds_ = dynamic_cast<HouseAdService*>(&session.ads());
  sound_ = std::make_unique<SpinSound>(assetDir() + "/sounds/spin.wav");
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

void GameWindow::present(bool spinSoundOn) {
  // Between script commands real input reaches the game as in play; closing asks for the exit.
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (!handle(e)) session_.game().requestExit(0);
  syncTextInput();
  sound_->update(spinSoundOn);
  draw();
  SDL_RenderPresent(sdl_);
}

bool GameWindow::screenshot(const std::string& file) {
  draw();
  return writeScreenshot(sdl_, file);
}

void GameWindow::pointerDown(int px, int py) {
  double x = 0, y = 0;
  if (!renderer_->toStage(px, py, x, y)) return;
  // A full-screen house advert takes the press before the game sees it.
  if (houseAds_ != nullptr && houseAds_->press(x, y)) return;
  session_.game().stage().press(x, y);
}

// The button a player would tap to spin or stop: the custom wheel's when it is open, else the
// current mode's spin button unless that mode's wheel is already turning freely.
std::string GameWindow::spinOrStopButton() {
  Stage& stage = session_.game().stage();
  FrameView* custom = stage.find("roletaEdite");
  if (custom != nullptr && custom->visibleInTree())
    return custom->running() ? "roletaEdite/pauseEdite" : "roletaEdite/playEdite";
  const bool modeTwo = stage.find("setas01")->frame() == 2;
  RepeatingTimer* freeSpin = stage.findTimer(modeTwo ? "rol2_1" : "rol1_1");
  const std::string play = modeTwo ? "roleta1/bnt_play2" : "roleta1/bnt_play";
  if (stage.find(play)->visibleInTree() && (freeSpin == nullptr || !freeSpin->running()))
    return play;
  return modeTwo ? "roleta1/bnt_pause2" : "roleta1/bnt_pause";
}

// A key sends the tap a finger would: at the button's centre, so whatever lies on top gets it.
void GameWindow::tapView(const std::string& path) {
  Stage& stage = session_.game().stage();
  FrameView* v = stage.find(path);
  if (v == nullptr || stage.root().frame() != 3) return;
  double x = 0, y = 0;
  stage.centreOf(*v, x, y);
  if (houseAds_ != nullptr && houseAds_->press(x, y)) return;
  stage.press(x, y);
}

// Text input follows editing; the input rectangle is the field's, so a phone's keyboard
// leaves it in view.
void GameWindow::syncTextInput() {
  FrameView* field = session_.game().stage().editing();
  // A press on another field moves editing there straight away, so the field is followed too.
  if (field == textInputFor_) return;
  textInputFor_ = field;
  if (field == nullptr) {
    SDL_StopTextInput();
    return;
  }
  double x = 0, y = 0;
  session_.game().stage().centreOf(*field, x, y);
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(sdl_, &ow, &oh);
  const Scene& scene = session_.game().stage().scene();
  const double scale = std::min(ow / scene.width, oh / scene.height) * ww / std::max(1, ow);
  const double left = (ww - scene.width * scale) / 2, top = (wh - scene.height * scale) / 2;
  const int half = static_cast<int>(80 * scale);
  SDL_Rect rect{static_cast<int>(left + x * scale) - half,
                static_cast<int>(top + y * scale) - half / 2, 2 * half, half};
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

void GameWindow::draw() {
  renderer_->draw(session_.game().stage());
  if (houseAds_ == nullptr) return;
  int ow = 1, oh = 1;
  SDL_GetRendererOutputSize(sdl_, &ow, &oh);
  const Scene& scene = session_.game().stage().scene();
  const double scale = std::min(ow / scene.width, oh / scene.height);
  const int w = static_cast<int>(scene.width * scale), h = static_cast<int>(scene.height * scale);
  houseAds_->draw(sdl_, SDL_Rect{(ow - w) / 2, (oh - h) / 2, w, h});
}

bool GameWindow::handle(const SDL_Event& e) {
  Stage& stage = session_.game().stage();
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(sdl_, &ow, &oh);
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_MOUSEBUTTONDOWN:
      // A touch already arrives as a finger event; its mouse copy is not a second tap.
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        pointerDown(e.button.x * ow / std::max(1, ww), e.button.y * oh / std::max(1, wh));
      return true;
    case SDL_FINGERDOWN:
      pointerDown(static_cast<int>(e.tfinger.x * static_cast<float>(ow)),
                  static_cast<int>(e.tfinger.y * static_cast<float>(oh)));
      return true;
    case SDL_TEXTINPUT:
      stage.typeText(e.text.text);
      return true;
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
          return false;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          stage.endEditing();
          break;
        case SDLK_BACKSPACE:
          stage.backspace();
          break;
        // A held key repeats; only its first press is a tap, else holding space would spin
        // and stop over and over.
        case SDLK_SPACE:
          if (stage.editing() == nullptr && e.key.repeat == 0) tapView(spinOrStopButton());
          break;
        case SDLK_LEFT:
        case SDLK_RIGHT:
          if (stage.editing() == nullptr && e.key.repeat == 0 &&
              stage.find("setas01")->visibleInTree())
            tapView("setas01/prox");
          break;
        default:
          break;
      }
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && stage.editing() != nullptr)
        stage.endEditing();
      return true;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The textures went with the device: every look is painted again.
      renderer_->forget();
      return true;
    default:
      return true;
  }
}

int GameWindow::play() {
  Game& game = session_.game();
  const std::uint64_t freq = SDL_GetPerformanceFrequency();
  const std::uint64_t step = freq / static_cast<std::uint64_t>(game.stage().ticksPerSecond());
  std::uint64_t last = SDL_GetPerformanceCounter();
  std::uint64_t behind = step;  // the first frame ticks at once
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (!handle(e)) {
        game.shutdown();
        return 0;
      }
    }
    syncTextInput();
    if (!session_.preloader().done()) session_.preloader().step(kPreloadBytesPerFrame);
    const std::uint64_t now = SDL_GetPerformanceCounter();
    behind += now - last;
    last = now;
    int ticks = 0;
    while (behind >= step && ticks < kMaxCatchUpTicks) {
      game.tick();
      behind -= step;
      ++ticks;
      if (auto code = game.exitRequested()) {
        game.shutdown();
        return *code;
      }
    }
    // A stall never makes the wheel race: what could not be caught up is dropped.
    if (ticks == kMaxCatchUpTicks) behind = 0;
    sound_->update(session_.spinSoundOn());
    draw();
    SDL_RenderPresent(sdl_);
  }
}

}  // namespace roleta
