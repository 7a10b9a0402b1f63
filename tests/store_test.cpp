// Local stores: one store per name, writes that replace the file whole through fresh temporary
// files, unreadable files moved aside under names never used before, failed writes reported and
// tried again, one game at a time tidying a data folder, stored texts cut to their field.
#include "app/store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/elements.hpp"
#include "tests/fixture.hpp"

namespace roleta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the store on the real file system in a fresh folder for each test. Tests end a run by
// letting the backend and the registry go out of scope, then build new ones on the same folder to
// see what reached the disk.
class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("roleta-store-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier process with the same number may have left when it ended before
    // `TearDown`.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Takes a name in the test folder or an absolute path, for the files some tests keep outside it.
  // A file that can't be opened reads as an empty text.
  std::string read(const fs::path& file) {
    std::ifstream in(file.is_absolute() ? file : dir / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void put(const fs::path& file, const std::string& content) {
    // The stream is a temporary, closed at the end of the statement, so the content is in the file
    // before a backend looks at it.
    std::ofstream(dir / file, std::ios::binary) << content;
  }
  // Every name in the data folder but the lock file.
  std::set<std::string> names() {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != FileStoreBackend::kLockFile)
        out.insert(e.path().filename().string());
    return out;
  }
  fs::path dir;
};

TEST_F(FileStoreTest, ValuesSurviveARunAndOpeningReturnsTheSameStore) {
  {
    FileStoreBackend disk(dir);
    StoreRegistry stores(disk);
    LocalStore& s = stores.open("dax1_3");
    // The addresses are compared because two stores for one name would each hold their own values,
    // and the later write would undo the earlier one.
    EXPECT_EQ(&s, &stores.open("dax1_3"));
    s.set("usuario1_3", "Ana");
    s.write();
    stores.open("nem1_3").set("highScore1_3", 12);  // reaches the disk at shutdown only
    stores.writeAll();
    EXPECT_EQ(stores.writeFailures().count, 0u);
  }
  FileStoreBackend disk(dir);
  StoreRegistry stores(disk);
  EXPECT_EQ(*stores.open("dax1_3").get("usuario1_3"), "Ana");
  EXPECT_EQ(*stores.open("nem1_3").get("highScore1_3"), 12);
  EXPECT_EQ(names(), (std::set<std::string>{"dax1_3.json", "nem1_3.json"}))
      << "no temporary file left behind";
}

// Ending the registry saves nothing by itself, so a game must call `writeAll` before it closes.
// The value is then absent, a null pointer, and not a zero.
TEST_F(FileStoreTest, ValuesSetWithoutAWriteAreLostWithoutTheShutdown) {
  {
    FileStoreBackend disk(dir);
    StoreRegistry stores(disk);
    stores.open("nem1_1").set("highScore1_1", 4);
  }
  FileStoreBackend disk(dir);
  StoreRegistry stores(disk);
  EXPECT_EQ(stores.open("nem1_1").get("highScore1_1"), nullptr);
}

TEST_F(FileStoreTest, EraseEmptiesMemoryAndDiskAndTheStoreStaysOpen) {
  FileStoreBackend disk(dir);
  StoreRegistry stores(disk);
  LocalStore& s = stores.open("dax1_2");
  s.set("usuario1_2", "Bia");
  s.write();
  // Reaches the disk at once, with no `write` after it, and leaves a file holding an empty object
  // instead of removing the file.
  s.erase();
  EXPECT_TRUE(s.values().empty());
  EXPECT_EQ(read("dax1_2.json"), "{}");
  s.set("usuario1_2", "Caio");
  s.write();
  EXPECT_EQ(read("dax1_2.json"), R"({"usuario1_2":"Caio"})");
}

// Each content breaks another rule: JSON cut short, a list where an object is needed, bytes or
// escapes that are no Unicode text, nesting too deep, a file too large, a number past the range of
// a double. All must end alike, with an empty store and the bytes kept under bad-1.
TEST_F(FileStoreTest, UnreadableFilesAreMovedAsideWholeAndTheStoreStartsEmpty) {
  // Well-formed JSON, 100000 lists deep; a parser that calls itself for each level could run out
  // of stack here instead of reporting a fault.
  const std::string nested = std::string(100000, '[') + std::string(100000, ']');
  const std::pair<const char*, std::string> cases[] = {
      {"dax1_1", "{\"usuario1_1\": \"An"},
      {"dax1_2", "[1, 2]"},
      {"dax1_3", "\xff\xfe"},
      {"dax1_4", "{\"usuario1_4\": \"a\xc3\"}"},         // a character cut short
      {"dax1_5", "{\"usuario1_5\": \"\xed\xa0\x80\"}"},  // a surrogate written as UTF-8
      {"dax1_6", "{\"usuario1_6\": \"\\ud800\"}"},       // a lone surrogate escaped
      {"dax1_7", "{\"usuario1_7\": " + nested + "}"},
      {"dax1_8", "{\"usuario1_8\": \"" + std::string(FileStoreBackend::kMaxFileBytes, 'a') + "\"}"},
      {"nem1_1", "{\"highScore1_1\": 1e400}"},
  };
  for (const auto& [name, content] : cases) put(std::string(name) + ".json", content);
  ::testing::internal::CaptureStderr();
  FileStoreBackend disk(dir);
  StoreRegistry stores(disk);
  for (const auto& [name, content] : cases) {
    EXPECT_TRUE(stores.open(name).values().empty()) << name;
    EXPECT_FALSE(fs::exists(dir / (std::string(name) + ".json"))) << name;
    // Compared byte for byte, including the file over the size limit, so a file has to be moved
    // and not written again from what was read of it.
    EXPECT_EQ(read(std::string(name) + ".json.bad-1"), content) << name << ": kept, never deleted";
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("dax1_2.json"), std::string::npos) << err;
  // One line for each of the nine files, which also shows that the backend printed nothing of its
  // own when it was built.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), std::size(cases)) << err;
}

// A link, a pipe and a folder stand where store files belong. The store must tell by their kind
// that they are not its files, before it opens them, and move the entry itself.
TEST_F(FileStoreTest, WhatIsNoPlainFileIsMovedAsideUnopenedAndNothingOutsideIsTouched) {
  // Lies beside the test folder and not in it, so `TearDown` doesn't reach it and the test removes
  // it at its end.
  const fs::path outside = dir.string() + "-outside";
  std::ofstream(outside) << R"({"usuario1_1":"outside"})";
  // The target holds valid JSON with the store's own key, so following the link would give a store
  // with a value. An empty store shows that it was not followed.
  fs::create_symlink(outside, dir / "dax1_1.json");
  ASSERT_EQ(::mkfifo((dir / "dax1_2.json").c_str(), 0600), 0);  // opening it to read would wait
  fs::create_directory(dir / "dax1_3.json");
  ::testing::internal::CaptureStderr();
  {
    FileStoreBackend disk(dir);
    StoreRegistry stores(disk);
    for (const char* name : {"dax1_1", "dax1_2", "dax1_3"}) {
      EXPECT_TRUE(stores.open(name).values().empty()) << name;
      // Asks about the entry itself. Plain `exists` would follow the moved link and answer for its
      // target.
      EXPECT_TRUE(fs::exists(fs::symlink_status(dir / (std::string(name) + ".json.bad-1"))));
    }
    stores.open("dax1_1").set("usuario1_1", "Ana");
    // The name is free after the move, so this save must create a plain file there and leave the
    // target of the link as it was.
    stores.open("dax1_1").write();
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_symlink(dir / "dax1_1.json.bad-1"));
  EXPECT_FALSE(fs::is_symlink(dir / "dax1_1.json"));
  EXPECT_EQ(read(outside), R"({"usuario1_1":"outside"})");
  fs::remove(outside);
}

TEST_F(FileStoreTest, ABrokenFileNeverReplacesAnEarlierOne) {
  // Each file holds its own number, so one that was replaced would show by its content.
  for (int n = 1; n <= 999; ++n) put("dax1_1.json.bad-" + std::to_string(n), std::to_string(n));
  // Leaves 1000 to 1199 free on purpose. The next name is one past the highest number in use,
  // 1201, and not the first gap, so the numbers keep the order in which files broke.
  put("dax1_1.json.bad-1200", "1200");
  // Far past what 64 bits hold. It must be passed over: taken as a number it could wrap round or
  // leave no higher one to use.
  put("dax1_1.json.bad-99999999999999999999999", "too big a number for anyone to take");
  put("dax1_1.json", "broken");
  ::testing::internal::CaptureStderr();
  FileStoreBackend disk(dir);
  StoreRegistry stores(disk);
  EXPECT_TRUE(stores.open("dax1_1").values().empty());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("dax1_1.json.bad-1201"),
            std::string::npos);
  EXPECT_EQ(read("dax1_1.json.bad-1201"), "broken");
  EXPECT_EQ(read("dax1_1.json.bad-999"), "999");
  EXPECT_EQ(read("dax1_1.json.bad-1200"), "1200");
  // The 999 files, bad-1200, the one with the huge number and the new bad-1201 make 1002;
  // dax1_1.json itself has been renamed away.
  EXPECT_EQ(names().size(), 1002u);
}

TEST_F(FileStoreTest, SavesNeverFollowALinkPlantedAtATemporaryName) {
  const fs::path outside = dir.string() + "-outside";
  std::ofstream(outside) << "outside";
  // Built before the links are planted, because the first backend on a folder removes left-over
  // temporary files and would take the links with them.
  FileStoreBackend disk(dir);
  StoreRegistry stores(disk);
  // Every name this game could pick next, and the one earlier games always used.
  fs::create_symlink(outside, dir / "dax1_3.json.tmp");
  for (int n = 1; n <= 5; ++n)
    fs::create_symlink(
        outside, dir / ("dax1_3.json.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n)));
  // The save has to get past the taken names to one it creates itself. Writing through a link
  // would change the outside file, and renaming a link into place would make the store file a
  // link.
  stores.open("dax1_3").set("usuario1_3", "Ana");
  stores.open("dax1_3").write();
  EXPECT_EQ(stores.writeFailures().count, 0u);
  EXPECT_EQ(read(outside), "outside");
  EXPECT_FALSE(fs::is_symlink(dir / "dax1_3.json"));
  EXPECT_EQ(read("dax1_3.json"), R"({"usuario1_3":"Ana"})");
  fs::remove(outside);
}

// Tidying is allowed only to a backend that finds the folder unused, since a temporary file may
// belong to a save in progress. Three backends come and go here in overlapping turns to show that
// the folder counts as in use until the last of them ends.
TEST_F(FileStoreTest, TheFirstGameOnAFolderRemovesLeftOverTemporaryFilesAndNoOtherGamesOnes) {
  const fs::path outside = dir.string() + "-outside";
  std::ofstream(outside) << "outside";
  // Removing this link must take away the link alone, which the check on the outside file
  // confirms.
  fs::create_symlink(outside, dir / "dax1_3.json.tmp");
  put("dax1_4.json.tmp-12345-7", "{\"usuario1_4\":");
  put("dax1_4.json", R"({"usuario1_4":"Bia"})");
  ::testing::internal::CaptureStderr();
  // Held by a pointer so that each game can be ended at a chosen moment, whatever the order in
  // which they were started.
  auto first = std::make_unique<FileStoreBackend>(dir);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(names(), (std::set<std::string>{"dax1_4.json"}));
  EXPECT_EQ(read(outside), "outside");

  // A file the first game is writing; a second game on the folder says it is in use and leaves it.
  put("dax1_4.json.tmp-1-1", "{\"usuario1_4\":\"Bi");
  ::testing::internal::CaptureStderr();
  // Both backends live in one process, so they find each other only if the lock belongs to the
  // open file. A lock owned by the process would be granted twice.
  auto second = std::make_unique<FileStoreBackend>(dir);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("another game is using the data folder " + dir.string()), std::string::npos);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(fs::exists(dir / "dax1_4.json.tmp-1-1"));

  // The first game ends while the second plays on: a third game still finds the folder in use.
  first.reset();
  // Planted after the first game has ended. If the second had merely noticed the lock without
  // taking a share in it, the third would think itself alone and remove this file.
  put("dax1_5.json.tmp-2-1", "{\"usuario1_5\":\"Ca");
  ::testing::internal::CaptureStderr();
  auto third = std::make_unique<FileStoreBackend>(dir);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("another game"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "dax1_5.json.tmp-2-1"));

  // Both save without losing anything; once every game has ended, the next one tidies.
  StoreRegistry secondStores(*second), thirdStores(*third);
  secondStores.open("dax1_4").set("usuario1_4", "Bia!");
  secondStores.open("dax1_4").write();
  thirdStores.open("dax1_5").set("usuario1_5", "Caio");
  thirdStores.open("dax1_5").write();
  // The registries above still refer to these backends, so nothing may be opened or written
  // through them from here on.
  second.reset();
  third.reset();
  FileStoreBackend last(dir);
  // The two temporary files planted above are gone only now, and both stores saved while the
  // folder was shared are whole.
  EXPECT_EQ(names(), (std::set<std::string>{"dax1_4.json", "dax1_5.json"}));
  StoreRegistry lastStores(last);
  EXPECT_EQ(*lastStores.open("dax1_4").get("usuario1_4"), "Bia!");
  EXPECT_EQ(*lastStores.open("dax1_5").get("usuario1_5"), "Caio");
  fs::remove(outside);
}

TEST_F(FileStoreTest, AFolderThatCannotBeWrittenFailsEachWriteAloudKeepsTheValuesAndRecovers) {
  // A plain file where a folder is needed gives ENOTDIR for any user; taking away permissions
  // would not stop a test run as root.
  put("plain", "a plain file");
  // The file stands once in the place of the data folder itself and once in that of its parent, so
  // both opening and creating the folder meet it.
  const std::pair<const char*, fs::path> folders[] = {
      {"a plain file", dir / "plain"},
      {"under a plain file", dir / "plain" / "roleta"},
  };
  for (const auto& [what, folder] : folders) {
    ::testing::internal::CaptureStderr();
    FileStoreBackend disk(folder);
    StoreRegistry stores(disk);
    LocalStore& s = stores.open("dax1_3");
    s.set("usuario1_3", "Ana");
    s.write();
    s.write();
    stores.writeAll();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Two calls of `write` and one of `writeAll`, each trying again because the store is still
    // dirty. Building the backend adds no line, so the fault is reported only when values are at
    // stake.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << what << ": a line a write\n" << err;
    EXPECT_NE(err.find("could not save store dax1_3: "), std::string::npos) << what << err;
    EXPECT_NE(err.find(std::strerror(ENOTDIR)), std::string::npos) << what << err;
    EXPECT_EQ(stores.writeFailures().count, 3u) << what;
    EXPECT_NE(stores.writeFailures().lastReason.find("dax1_3"), std::string::npos);
    EXPECT_TRUE(s.dirty()) << what;
    EXPECT_EQ(*s.get("usuario1_3"), "Ana") << what << ": kept in memory";
    EXPECT_EQ(read("plain"), "a plain file");
  }
  // The next write after the fault has gone puts the values on disk.
  fs::remove(dir / "plain");
  // Neither "plain" nor "roleta" exists as a folder now, so the save also has to create both
  // levels.
  FileStoreBackend disk(dir / "plain" / "roleta");
  StoreRegistry stores(disk);
  LocalStore& s = stores.open("dax1_3");
  s.set("usuario1_3", "Ana");
  s.write();
  EXPECT_FALSE(s.dirty());
  EXPECT_EQ(read(dir / "plain" / "roleta" / "dax1_3.json"), R"({"usuario1_3":"Ana"})");
}

// Uses the backend in memory, whose `failWrites` switch stands in for the disk, to check what the
// registry does with a failure apart from any file handling.
TEST(MemoryStore, FailedWriteStaysDirtyForTheShutdownToRetry) {
  MemoryStoreBackend disk;
  StoreRegistry stores(disk);
  disk.failWrites = true;
  ::testing::internal::CaptureStderr();
  stores.open("dax1_5").set("usuario1_5", "Eva");
  stores.open("dax1_5").write();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("dax1_5"), std::string::npos);
  EXPECT_TRUE(stores.open("dax1_5").dirty());
  EXPECT_EQ(stores.writeFailures().count, 1u);
  disk.failWrites = false;
  // No new `set` comes before this, so the value is written only because the failed write left the
  // store dirty.
  stores.writeAll();
  EXPECT_EQ(disk.files["dax1_5"]["usuario1_5"], "Eva");
  EXPECT_EQ(stores.writeFailures().count, 1u) << "a count of failures, not of stores unsaved";
}

TEST(StoreValues, AValueThatIsNotUtf8IsRefusedNotWritten) {
  // Lies outside the fixture, so the test removes the folder itself at the end.
  FileStoreBackend disk(fs::temp_directory_path() /
                        ("roleta-store-utf8-" + std::to_string(::getpid())));
  StoreRegistry stores(disk);
  ::testing::internal::CaptureStderr();
  // The byte FF occurs nowhere in UTF-8, and the JSON library throws by default when it writes
  // such a text. The store has to turn this into an ordinary failed write.
  stores.open("dax1_5").set("usuario1_5", "a\xff");
  stores.open("dax1_5").write();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("not valid UTF-8"), std::string::npos);
  EXPECT_EQ(stores.open("dax1_5").text("usuario1_5", 16), "") << "never passed on";
  EXPECT_FALSE(fs::exists(disk.dir() / "dax1_5.json"));
  fs::remove_all(disk.dir());
}

TEST(StoredText, IsCutToTheLimitOnACharacterBoundary) {
  MemoryStoreBackend disk;
  StoreRegistry stores(disk);
  LocalStore& s = stores.open("dax1_1");
  // The limit counts characters, not bytes: "éééé" cut to 3 keeps 6 bytes, and "a🎉b🎉c" cut to 4
  // keeps 10. A limit of 0 means no limit. A text with invalid UTF-8 gives an empty one, not its
  // valid beginning.
  const struct {
    std::string stored;
    int limit;
    std::string read;
  } cases[] = {
      {"Ana", 16, "Ana"},
      {"abcdefghijklmnopqrstuvwxyz", 16, "abcdefghijklmnop"},
      {"éééé", 3, "ééé"},
      {"a🎉b🎉c", 4, "a🎉b🎉"},
      {std::string(2'000'000, 'x'), 16, std::string(16, 'x')},
      {"abc", 0, "abc"},
      {"ab\xc3", 16, ""},            // cut short inside a character
      {"\xc0\xaf", 16, ""},          // an overlong form
      {"\xf4\x90\x80\x80", 16, ""},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    s.set("usuario1_1", c.stored);
    // The message shows the first 30 bytes only, since one of the cases is two million long.
    EXPECT_EQ(s.text("usuario1_1", c.limit), c.read) << c.stored.substr(0, 30);
  }
  // A value of another type and a key that isn't there both read as an empty text, so callers need
  // no check of their own.
  s.set("usuario1_1", 5);
  EXPECT_EQ(s.text("usuario1_1", 16), "");
  EXPECT_EQ(s.text("nothing", 16), "");
}

TEST(StoreNames, OnlyPlainNamesNameFiles) {
  // A store's name becomes its file's name. With slashes and dots refused, it can't lead out of
  // the data folder or pass for one of the names with an added ending, such as .tmp.
  for (const char* bad : {"", "../x", "a/b", "a.b", "dax 1"})
    EXPECT_FALSE(FileStoreBackend::validName(bad)) << bad;
  EXPECT_TRUE(FileStoreBackend::validName("highScore1_10"));
}

// A slot whose kept text is far longer than its field shows the field's limit of it.
class LongStoredText : public roleta::testing::GameTest {};

TEST_F(LongStoredText, IsCutToTheFieldWhenRead) {
  std::string huge;
  // Each round adds two characters in six bytes, which makes 200000 characters in all. Mixing
  // lengths of two and four bytes exposes a cut that counts bytes.
  for (int i = 0; i < 100000; ++i) huge += "é🎉";
  disk.files[el::textStore(3)] = {{el::textKey(3), huge}};
  toMainScreen();
  ticks(3);
  const FrameView& field = v(el::slotText(3));
  // A limit of 0 would let the whole text through, and the expected text built below would be
  // empty.
  ASSERT_GT(field.spec().maxChars, 0);
  std::string expected;
  // Each round stands for two characters, so a limit of 16 would give 8 rounds and 48 bytes. The
  // comparison holds only for an even limit.
  for (int i = 0; i < field.spec().maxChars / 2; ++i) expected += "é🎉";
  EXPECT_EQ(field.text(), expected);
}

}  // namespace
}  // namespace roleta
