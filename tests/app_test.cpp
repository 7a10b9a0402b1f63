// The engine's rules on small hand-built view trees: go-to timing, entry actions, running views,
// hidden views, tap routing, per-tick handlers, timers and pick.
#include <gtest/gtest.h>

#include <set>

#include "app/ads.hpp"
#include "app/random.hpp"
#include "app/stage.hpp"

namespace roleta {
namespace {

// A root of two frames holding a (3 frames, held), b (3 frames, held) with child c, and late,
// which is present only on the root's frame 2.
constexpr const char* kTree = R"({"root": {"frames": 2, "children": [
  {"name": "a", "frames": 3, "start": "held", "hit": [0, 0, 100, 100]},
  {"name": "b", "frames": 3, "start": "held", "hit": [50, 0, 100, 100], "children": [
    {"name": "c", "frames": 1, "x": 60, "hit": [0, 0, 20, 20]}]},
  {"name": "late", "frames": 2, "on": [2], "start": "held"}
]}})";

// Gives each test a fresh tree. The stage is built from the scene, so the scene is declared first.
// Tests call start() themselves, which lets a test bind handlers before it. Handlers append to
// log, and the order of its entries is what most go-to tests compare.
class StageTest : public ::testing::Test {
 protected:
  StageTest() : scene(parseScene(kTree, "tree.json")), stage(scene) {}
  FrameView& a() { return *stage.find("a"); }
  FrameView& b() { return *stage.find("b"); }
  FrameView& c() { return *stage.find("b/c"); }
  Scene scene;
  Stage stage;
  std::vector<std::string> log;
};

// No entry action is under way here, so the go-to enters frame 2 before gotoAndStop returns, and
// "enter 2" comes first in the log.
TEST_F(StageTest, GoToFromAHandlerEntersAtOnce) {
  stage.start();
  a().onEnter(2, [&] { log.push_back("enter 2"); });
  a().gotoAndStop(2);
  log.push_back("after go-to");
  EXPECT_EQ(log, (std::vector<std::string>{"enter 2", "after go-to"}));
}

TEST_F(StageTest, GoToFromOwnEntryActionRunsAfterIt) {
  stage.start();
  a().onEnter(2, [&] {
    // The view is still inside its own frame 2 action, so this go-to is kept until that action
    // returns; otherwise "enter 3" would come before "rest of 2".
    a().gotoAndPlay(3);
    log.push_back("rest of 2");
  });
  a().onEnter(3, [&] { log.push_back("enter 3"); });
  a().gotoAndStop(2);
  EXPECT_EQ(log, (std::vector<std::string>{"rest of 2", "enter 3"}));
  EXPECT_EQ(a().frame(), 3);
  EXPECT_TRUE(a().running());
}

TEST_F(StageTest, GoToFromAnotherViewsEntryActionEntersAtOnce) {
  stage.start();
  b().onEnter(2, [&] {
    // Only a view's own entry action delays its go-tos. It is b's action that runs here, so a
    // enters frame 2 inside it.
    a().gotoAndStop(2);
    log.push_back("rest of b");
  });
  a().onEnter(2, [&] { log.push_back("a enters 2"); });
  b().gotoAndStop(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a enters 2", "rest of b"}));
}

// Each action queues the next move, 2 to 3 to 1. Every "done" comes before the next frame's entry,
// which shows that the actions run one after another and not inside each other.
TEST_F(StageTest, DeferredGoTosChainWithoutNesting) {
  stage.start();
  a().onEnter(2, [&] {
    a().gotoAndStop(3);
    log.push_back("2 done");
  });
  a().onEnter(3, [&] {
    a().gotoAndStop(1);
    log.push_back("3 done");
  });
  a().onEnter(1, [&] { log.push_back("1 entered"); });
  a().gotoAndStop(2);
  EXPECT_EQ(log, (std::vector<std::string>{"2 done", "3 done", "1 entered"}));
}

TEST_F(StageTest, OwnGoToWaitsForTheWholeEntryActionEvenWhenTheViewIsEnteredInside) {
  stage.start();
  a().onEnter(2, [&] {
    a().gotoAndStop(3);  // queued
    b().gotoAndStop(2);  // b's entry sends a to frame 1 at once, inside this action
    log.push_back("end of a2 at " + std::to_string(a().frame()));
  });
  b().onEnter(2, [&] { a().gotoAndStop(1); });
  a().onEnter(1, [&] { log.push_back("a1"); });
  a().onEnter(3, [&] { log.push_back("a3"); });
  a().gotoAndStop(2);
  // The detour to frame 1 neither drops the queued go-to nor sets it off early: a is at 1 when its
  // frame 2 action ends, and only then enters 3.
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "end of a2 at 1", "a3"}));
}

TEST_F(StageTest, GoToTheCurrentFrameOnlySetsHeldOrRunning) {
  stage.start();
  int entered = 0;
  // The view already stands on frame 1, so neither go-to below runs this action; they change only
  // whether it runs.
  a().onEnter(1, [&] { ++entered; });
  a().gotoAndPlay(1);
  EXPECT_EQ(entered, 0);
  EXPECT_TRUE(a().running());
  a().gotoAndStop(1);
  EXPECT_FALSE(a().running());
}

TEST_F(StageTest, EntryActionThatHoldsItsViewHasTheLastWord) {
  stage.start();
  // The view is set running before its entry action is called, so a hold in the action stands once
  // the go-to is over.
  a().onEnter(2, [&] { a().hold(); });
  a().gotoAndPlay(2);
  EXPECT_FALSE(a().running());
}

TEST_F(StageTest, NextAndPreviousFrameStopAtTheEndsAndHold) {
  stage.start();
  // Set running first, so that the check below proves prevFrame holds the view even where it
  // cannot move back from frame 1.
  a().run();
  a().prevFrame();
  EXPECT_EQ(a().frame(), 1);
  EXPECT_FALSE(a().running());
  a().gotoAndPlay(3);
  a().nextFrame();
  EXPECT_EQ(a().frame(), 3);
  EXPECT_FALSE(a().running());
}

TEST_F(StageTest, RunningViewWrapsToFrameOneAndEntersIt) {
  stage.start();
  int firstFrameEntries = 0;
  // Bound after start(), so the first entry at birth is not counted and the 1 expected below comes
  // from the wrap alone.
  a().onEnter(1, [&] { ++firstFrameEntries; });
  a().gotoAndPlay(2);
  stage.tick();
  EXPECT_EQ(a().frame(), 2) << "the go-to already moved it in this tick";
  stage.tick();
  EXPECT_EQ(a().frame(), 3);
  stage.tick();
  EXPECT_EQ(a().frame(), 1);
  EXPECT_EQ(firstFrameEntries, 1);
  EXPECT_TRUE(a().running());
  // A single-frame view that runs stays where it is and enters nothing.
  int cEntries = 0;
  c().onEnter(1, [&] { ++cEntries; });
  // Wrapping a one-frame view would lead from 1 to 1; this must not count as entering the frame
  // again.
  c().run();
  stage.tick();
  EXPECT_EQ(c().frame(), 1);
  EXPECT_EQ(cEntries, 0);
}

TEST_F(StageTest, ViewMovedByATimerIsNotMovedAgainInTheSameTick) {
  stage.start();
  // With a period of 1 ms the timer is due within the first tick of 16.7 ms. Its go-to is a's move
  // for that tick, so a stays at 2 and does not run on to 3.
  RepeatingTimer& t = stage.createTimer("t", 1, [&] { a().gotoAndPlay(2); });
  t.start();
  stage.tick();
  EXPECT_EQ(a().frame(), 2);
  t.stop();
  stage.tick();
  EXPECT_EQ(a().frame(), 3);
}

TEST_F(StageTest, HiddenViewStillRunsButTakesNoTaps) {
  stage.start();
  int taps = 0;
  c().bindTap("t", [&] { ++taps; });
  b().hide();
  // The centre of c is at (70, 10), which also lies in a's hit area of 0 to 100. Both a and b must
  // be hidden for hitTest to find nothing there.
  a().hide();
  // Frame 1 is the current frame, so this only sets the view running and does not use up its move:
  // the next tick takes it to 2, hidden or not.
  a().gotoAndPlay(1);
  stage.tick();
  EXPECT_EQ(a().frame(), 2);
  double x, y;
  stage.centreOf(c(), x, y);
  stage.press(x, y);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(stage.hitTest(x, y), nullptr);
}

TEST_F(StageTest, TapGoesToTopmostThenOutwardOnly) {
  stage.start();
  a().bindTap("a", [&] { log.push_back("a"); });
  b().bindTap("b", [&] { log.push_back("b"); });
  c().bindTap("c", [&] { log.push_back("c"); });
  // The root has no hit area of its own; it hears a tap only as the outermost parent of the view
  // that was hit.
  stage.root().bindTap("root", [&] { log.push_back("root"); });
  // c lies over b, which lies over a: a, beneath, gets nothing.
  stage.press(65, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "root"}));
  log.clear();
  stage.press(55, 50);  // b over a
  EXPECT_EQ(log, (std::vector<std::string>{"b", "root"}));
  log.clear();
  // At x = 10 the point is left of b, which begins at 50, so the tap starts at a.
  stage.press(10, 50);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "root"}));
}

TEST_F(StageTest, TapRunsOnlyTheHandlersBoundWhenItArrived) {
  stage.start();
  int first = 0, second = 0;
  a().bindTap("first", [&] {
    ++first;
    // Changes to the bindings during a tap count from the next one: "second" is bound here but
    // does not run until the second press.
    a().unbindTap("first");
    a().bindTap("second", [&] { ++second; });
  });
  a().bindTap("first", [&] { first += 100; });  // already bound: no effect
  stage.press(10, 10);
  // Had the later binding of the same name replaced the earlier one this would be 100, and had
  // both been kept, 101.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  stage.press(10, 10);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(StageTest, PressElsewhereLeavesTheViewsOfTheLastPress) {
  stage.start();
  int left = 0;
  a().bindLeave("leave", [&] { ++left; });
  stage.press(10, 10);
  // Still inside a's hit area, so nothing is left; the press at (300, 300) is outside every area
  // and sets off the leave handler.
  stage.press(20, 20);
  EXPECT_EQ(left, 0);
  stage.press(300, 300);
  EXPECT_EQ(left, 1);
}

TEST_F(StageTest, PerTickHandlersRunInRegistrationOrder) {
  stage.start();
  stage.registerTick("one", [&] { log.push_back("one"); });
  stage.registerTick("two", [&] {
    log.push_back("two");
    // Added while the tick's handlers run, "three" must wait for the next tick. When "two" runs
    // again it registers the same name once more, which adds no second entry.
    stage.registerTick("three", [&] { log.push_back("three"); });
  });
  stage.registerTick("one", [&] { log.push_back("never"); });
  stage.tick();
  EXPECT_EQ(log, (std::vector<std::string>{"one", "two"}));
  log.clear();
  stage.tick();
  EXPECT_EQ(log, (std::vector<std::string>{"one", "two", "three"}));
  // Unregistered and registered again, a handler runs after the others.
  stage.unregisterTick("one");
  stage.registerTick("one", [&] { log.push_back("one"); });
  log.clear();
  stage.tick();
  EXPECT_EQ(log, (std::vector<std::string>{"two", "three", "one"}));
}

TEST_F(StageTest, PerTickHandlerMayUnregisterItself) {
  stage.start();
  int runs = 0;
  // Removes itself while the handlers are being run; the second tick shows that the removal lasts.
  stage.registerTick("once", [&] {
    ++runs;
    stage.unregisterTick("once");
  });
  stage.tick();
  stage.tick();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(stage.tickRegistered("once"));
}

TEST_F(StageTest, TimersTickInDueOrderAtMostOncePerDisplayTick) {
  stage.start();
  RepeatingTimer& slow = stage.createTimer("slow", 12, [&] { log.push_back("slow"); });
  RepeatingTimer& fast = stage.createTimer("fast", 1, [&] { log.push_back("fast"); });
  slow.start();
  fast.start();
  stage.tick();  // 16.7 ms: fast was due at 1 ms, slow at 12 ms; each ticks once
  EXPECT_EQ(log, (std::vector<std::string>{"fast", "slow"}));
  log.clear();
  // About sixteen periods of 1 ms pass in each tick, yet ten ticks give ten calls: missed periods
  // are dropped, not made up.
  for (int i = 0; i < 10; ++i) stage.tick();
  EXPECT_EQ(std::count(log.begin(), log.end(), "fast"), 10);
}

TEST_F(StageTest, TimersDueTogetherTickInTheOrderTheyStarted) {
  stage.start();
  // Created in one order and started in the other, with equal periods, so only the order of
  // starting can explain the result.
  RepeatingTimer& second = stage.createTimer("second", 4, [&] { log.push_back("second"); });
  RepeatingTimer& first = stage.createTimer("first", 4, [&] { log.push_back("first"); });
  first.start();
  second.start();
  stage.tick();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST_F(StageTest, TimerStartedDuringTheTimerStepFirstTicksLater) {
  stage.start();
  // The starter's callback needs this pointer before the second timer exists, so it is filled in
  // below, ahead of starter.start().
  RepeatingTimer* next = nullptr;
  RepeatingTimer& starter = stage.createTimer("starter", 1, [&] {
    log.push_back("starter");
    next->start();
  });
  next = &stage.createTimer("next", 1, [&] { log.push_back("next"); });
  starter.start();
  stage.tick();
  // Started inside the first tick's timer step, "next" does not tick in that step, short as its
  // period is.
  EXPECT_EQ(log, (std::vector<std::string>{"starter"}));
  stage.tick();
  EXPECT_EQ(log, (std::vector<std::string>{"starter", "starter", "next"}));
}

TEST_F(StageTest, StoppedTimerStartsAFreshPeriod) {
  stage.start();
  int ticks = 0;
  RepeatingTimer& t = stage.createTimer("t", 40, [&] { ++ticks; });
  t.start();     // due at 40 ms
  stage.tick();  // 16.7 ms
  // If this began the period anew, the timer would be due at 56.7 ms and the count at 50 ms would
  // still be 0.
  t.start();     // running: no effect
  stage.tick();  // 33.3 ms
  stage.tick();  // 50 ms
  EXPECT_EQ(ticks, 1);
  t.stop();
  t.start();  // due at 90 ms, not at 80
  stage.tick();
  stage.tick();  // 83.3 ms
  // A period still counted from 40 ms would have ended at 80 and made this 2 by now.
  EXPECT_EQ(ticks, 1);
  stage.tick();  // 100 ms
  EXPECT_EQ(ticks, 2);
}

// A shell sleeps while the stage is at rest: only once two ticks in a row changed nothing and
// nothing waits to run; anything that moves, comes in or waits wakes it.
TEST_F(StageTest, AtRestOnlyWhileNothingMovesComesInOrWaits) {
  stage.start();
  auto ticks = [&](int n) {
    for (int i = 0; i < n; ++i) stage.tick();
  };
  ticks(3);
  EXPECT_FALSE(stage.atRest()) << "the root runs";
  // Held between ticks, so the change counts against the next tick; two quiet ticks must follow
  // that one.
  stage.root().hold();
  ticks(1);
  EXPECT_FALSE(stage.atRest()) << "holding it was a change";
  ticks(2);
  EXPECT_TRUE(stage.atRest());
  // A handler that only checks keeps the stage at rest; one that changes something does not.
  int checks = 0;
  stage.registerTick("check", [&] { ++checks; });
  ticks(2);
  EXPECT_TRUE(stage.atRest());
  stage.press(10, 10);
  ticks(1);
  EXPECT_FALSE(stage.atRest()) << "a press between ticks";
  ticks(2);
  EXPECT_TRUE(stage.atRest());
  stage.nextTick("once", [&] { a().setText("x"); });
  EXPECT_FALSE(stage.atRest()) << "a one-time handler waits";
  ticks(1);
  EXPECT_FALSE(stage.atRest()) << "the one-time handler changed a text";
  ticks(2);
  RepeatingTimer& t = stage.createTimer("t", 1000, [] {});
  t.start();
  // Three ticks are 50 ms, far short of the 1000 ms period: nothing has changed, and the waiting
  // timer alone keeps the stage awake.
  ticks(3);
  EXPECT_FALSE(stage.atRest()) << "a running timer waits to tick";
  t.stop();
  ticks(2);
  ASSERT_TRUE(stage.atRest());
  // Passing over idle ticks moves time as ticking would, and runs nothing.
  const int checked = checks;
  const std::uint64_t at = stage.tickCount();
  stage.passIdle(600);
  EXPECT_EQ(stage.tickCount(), at + 600);
  // Time is worked out from the whole tick count, not added up tick by tick, so rounding does not
  // build up: 600 ticks are exactly 10,000,000 microseconds.
  EXPECT_EQ(stage.nowUs(), static_cast<std::int64_t>((at + 600) * 1'000'000 / 60));
  EXPECT_EQ(checks, checked);
  a().gotoAndPlay(2);
  stage.passIdle(10);
  EXPECT_EQ(stage.tickCount(), at + 600) << "not at rest: nothing passed over";
}

// A result re-established every tick (pages set in turn, a card shown on the way and hidden
// again) leaves the stage as it found it: no change to draw, and at rest; a tick that ends
// elsewhere is a change.
TEST_F(StageTest, ATickThatLeavesEveryViewAsItFoundItChangesNothing) {
  stage.start();
  stage.root().hold();
  a().gotoAndStop(3);
  for (int i = 0; i < 3; ++i) stage.tick();
  ASSERT_TRUE(stage.atRest());
  int entered = 0;
  a().onEnter(2, [&] {
    ++entered;
    c().show();
  });
  a().onEnter(3, [&] { c().hide(); });
  c().hide();
  stage.tick();
  stage.tick();
  const std::uint64_t entryTick = a().enteredInTick();
  const std::uint64_t changes = stage.changes();
  int page = 3;
  stage.registerTick("result", [&] {
    a().gotoAndStop(2);
    a().gotoAndStop(page);
  });
  for (int i = 0; i < 3; ++i) stage.tick();
  EXPECT_EQ(entered, 3) << "each tick went through the page before";
  EXPECT_EQ(stage.changes(), changes);
  EXPECT_TRUE(stage.atRest());
  EXPECT_EQ(a().enteredInTick(), entryTick) << "the page shown has not been entered anew";
  page = 2;
  stage.tick();
  EXPECT_NE(stage.changes(), changes);
  EXPECT_FALSE(stage.atRest());
  EXPECT_TRUE(c().shown());
}

TEST_F(StageTest, RootChildrenComeToLifeWhenTheirScreenIsEntered) {
  FrameView& late = *stage.find("late");
  // Bound before start(), so that neither view's first entry can be missed.
  late.onEnter(1, [&] { log.push_back("late born"); });
  stage.root().onEnter(2, [&] { log.push_back("screen 2"); });
  stage.start();
  EXPECT_FALSE(late.created());
  stage.root().gotoAndStop(2);
  EXPECT_TRUE(late.created());
  // The child is created and enters its frame 1 before the root's own action for frame 2 runs, so
  // that action can already rely on it.
  EXPECT_EQ(log, (std::vector<std::string>{"late born", "screen 2"}));
  stage.root().gotoAndStop(1);
  stage.root().gotoAndStop(2);
  EXPECT_EQ(log.size(), 3u);  // born once
}

TEST(Pick, StaysInRangeAndReachesEveryValue) {
  for (int n : {1, 2, 12, 15, 50}) {
    RandomSource random(42);
    RandomSource same(42);
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
      const int k = random.pick(n);
      ASSERT_GE(k, 1);
      ASSERT_LE(k, n);
      // The twin source has the same seed, so this holds only if pick makes exactly one draw and
      // maps it this way: with n = 12, a unit of 0.5 gives 7.
      ASSERT_EQ(k, static_cast<int>(same.unit() * n + 1));
      seen.insert(k);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(n));
  }
}

// The advert log gives back every call in order whatever their pattern, and holds no more than
// its calls vary: a spin's three banner calls said a hundred thousand times are kept once.
TEST(AdLog, GivesBackEveryCallInOrderAndHoldsOnlyWhatVaries) {
  using C = AdCall;
  const std::vector<C> spin = {C::Supported, C::UnitBanner, C::Banner};
  const std::vector<C> gift = {C::UnitInterstitial, C::Load, C::Ready, C::Show};
  RandomSource random(7);
  std::vector<C> noise;
  // Gives the values 0 to 6. With no pattern to fold, the log may hold as many entries as there
  // are calls, hence the bound of 500 below.
  for (int i = 0; i < 500; ++i) noise.push_back(static_cast<C>(random.pick(7) - 1));
  struct Case {
    const char* name;
    std::vector<std::pair<std::vector<C>, int>> parts;  // a block, said so many times
    size_t mostHeld;
  };
  // The last number is a ceiling, not an exact size. Spins, a gift and spins need 3 + 4 + 3 = 10
  // entries if each block is kept once, within the 16 allowed. In the "block ending" case the last
  // block's Ready calls run on into five more, so the border between the parts cannot be seen from
  // the calls.
  const std::vector<Case> cases = {
      {"spins", {{spin, 100000}}, 3},
      {"one call over and over", {{{C::Ready}, 1000}}, 1},
      {"spins, a gift, spins", {{spin, 40}, {gift, 1}, {spin, 40}}, 16},
      {"more spins round a gift", {{spin, 4000}, {gift, 1}, {spin, 4000}}, 16},
      {"a block ending as the last began",
       {{{C::Load, C::Ready, C::Ready}, 30}, {{C::Ready}, 5}},
       8},
      {"calls that never repeat", {{noise, 1}}, 500},
      {"nothing", {}, 0},
  };
  for (const Case& c : cases) {
    AdLog log;
    std::vector<C> said;
    for (const auto& [block, times] : c.parts)
      for (int i = 0; i < times; ++i)
        for (C call : block) {
          log.add(call);
          said.push_back(call);
        }
    std::vector<C> back;
    log.each([&](C call) { back.push_back(call); });
    EXPECT_EQ(back, said) << c.name;
    EXPECT_EQ(log.size(), said.size()) << c.name;
    EXPECT_LE(log.held(), c.mostHeld) << c.name;
  }
  // Blocks of any length up to past the longest looked for, said any number of times, mixed.
  for (int round = 0; round < 300; ++round) {
    AdLog log;
    std::vector<C> said;
    for (int part = random.pick(6); part > 0; --part) {
      std::vector<C> block(static_cast<size_t>(random.pick(20)));
      // The inner pick sets how many values the call may take, so low ones are favoured: 0 comes
      // up about 37 times in 100. That makes repeats inside a block common, where a wrong fold is
      // likeliest.
      for (C& call : block) call = static_cast<C>(random.pick(random.pick(7)) - 1);
      for (int i = random.pick(30); i > 0; --i)
        for (C call : block) {
          log.add(call);
          said.push_back(call);
        }
    }
    std::vector<C> back;
    log.each([&](C call) { back.push_back(call); });
    // The source is seeded with a fixed number, so a failing round comes back under the same
    // number on each run.
    ASSERT_EQ(back, said) << "round " << round;
  }
}

}  // namespace
}  // namespace roleta
