// Shared test fixtures: the real game on the real scene with stores in memory, adverts recorded,
// chance seeded, and loading progress under the test's control.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/elements.hpp"
#include "app/facts.hpp"
#include "app/game.hpp"

namespace roleta::testing {

class FakeProgress : public ContentProgress {
 public:
  std::uint64_t loaded() const override { return loadedAmount; }
  std::uint64_t total() const override { return totalAmount; }
  std::uint64_t loadedAmount = 1;
  std::uint64_t totalAmount = 1;
};

const Scene& realScene();

class GameTest : public ::testing::Test {
 public:
  explicit GameTest(std::uint64_t seed = 7) : random(seed) {}
  void SetUp() override;

  // Taps the centre of a view, through the normal hit test.
  void tap(const std::string& path);
  void ticks(int n = 1);
  FrameView& v(const std::string& path);
  // From a fresh start to the main screen, as a player gets there.
  void toMainScreen();
  // Ticks until the wheel has halted after a stop tap (the probe of the mode on the pointer row).
  void runToHalt(const std::string& probe = "roleta1/q0");
  size_t count(const std::string& call) const;

  RandomSource random;
  MemoryStoreBackend disk;
  StoreRegistry stores{disk};
  RecordingAdService ads;
  FakeProgress progress;
  std::vector<std::string> urls;
  std::map<std::string, std::string> links;  // where the menu's link buttons lead
  std::unique_ptr<Game> game;
};

// A second game beside the one under test, to compare runs.
class TwinGame : public GameTest {
 public:
  void TestBody() override {}
};

}  // namespace roleta::testing
