// The player's languages and data folder, read from the environment as the desktop gives them.
#include "platform/paths.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace roleta {
namespace {

// Clears the six variables before each test and puts them back afterwards, since the environment
// belongs to the whole process and other tests share it.
class Environment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      // The value is copied into a string before the variable is unset, because getenv's pointer
      // need not survive that. An unset variable is kept as nullopt, distinct from one set to
      // nothing.
      saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (auto& [name, value] : saved) value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL",        "LC_MESSAGES",
                                           "LANG",     "XDG_DATA_HOME", "HOME"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(Environment, PreferredLocalesComeFromTheEnvironmentMostPreferredFirst) {
  struct Case {
    // A null pointer means the variable is not set at all.
    const char* language;
    const char* lang;
    std::vector<std::string> tags;
  };
  // In the second row LANGUAGE is split at its colon and LANG's tag follows: en-GB, pt-BR, de-DE.
  // Encoding and modifier suffixes are dropped, and C and POSIX name no language.
  const Case cases[] = {
      {nullptr, "pt_BR.UTF-8", {"pt-BR"}},
      {"en_GB:pt_BR", "de_DE.UTF-8", {"en-GB", "pt-BR", "de-DE"}},
      {nullptr, "C.UTF-8", {}},
      {nullptr, "POSIX", {}},
      {"", "en_US.ISO-8859-1@euro", {"en-US"}},
  };
  for (const Case& c : cases) {
    // Unsetting matters as much as setting: the second row's list would otherwise carry over into
    // the third.
    c.language ? ::setenv("LANGUAGE", c.language, 1) : ::unsetenv("LANGUAGE");
    ::setenv("LANG", c.lang, 1);
    EXPECT_EQ(preferredLocales(), c.tags) << c.lang;
  }
  ::setenv("LC_ALL", "en_AU.UTF-8", 1);
  // LANG still holds en_US from the last row, so the single tag shows that LC_ALL replaces it.
  EXPECT_EQ(preferredLocales(), std::vector<std::string>{"en-AU"}) << "LC_ALL comes before LANG";
}

TEST_F(Environment, DataFolderFollowsXdgAndFallsBackToHome) {
  ::setenv("HOME", "/home/ana", 1);
  EXPECT_EQ(defaultDataDir(), "/home/ana/.local/share/Roleta/roleta");
  ::setenv("XDG_DATA_HOME", "/data", 1);
  // HOME is still set, so XDG_DATA_HOME wins when both are present.
  EXPECT_EQ(defaultDataDir(), "/data/Roleta/roleta");
}

}  // namespace
}  // namespace roleta
