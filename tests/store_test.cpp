// Local stores: one store per name, writes that replace the file whole, unreadable files moved
// aside, failed writes that keep the old file.
#include "app/store.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace roleta {
namespace {

namespace fs = std::filesystem;

class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("roleta-store-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string read(const std::string& name) {
    std::ifstream in(dir / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
};

TEST_F(FileStoreTest, ValuesSurviveARunAndOpeningReturnsTheSameStore) {
  {
    FileStoreBackend disk(dir);
    StoreRegistry stores(disk);
    LocalStore& s = stores.open("dax1_3");
    EXPECT_EQ(&s, &stores.open("dax1_3"));
    s.set("usuario1_3", "Ana");
    s.write();
    stores.open("nem1_3").set("highScore1_3", 12);  // reaches the disk at shutdown only
    stores.writeAll();
  }
  FileStoreBackend disk(dir);
  StoreRegistry stores(disk);
  EXPECT_EQ(*stores.open("dax1_3").get("usuario1_3"), "Ana");
  EXPECT_EQ(*stores.open("nem1_3").get("highScore1_3"), 12);
  EXPECT_FALSE(fs::exists(dir / "dax1_3.json.tmp"));
}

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
  s.erase();
  EXPECT_TRUE(s.values().empty());
  EXPECT_EQ(read("dax1_2.json"), "{}");
  s.set("usuario1_2", "Caio");
  s.write();
  EXPECT_EQ(read("dax1_2.json"), R"({"usuario1_2":"Caio"})");
}

TEST_F(FileStoreTest, UnreadableFilesAreMovedAsideAndTheStoreStartsEmpty) {
  fs::create_directories(dir);
  const std::pair<const char*, const char*> cases[] = {
      {"dax1_1", "{\"usuario1_1\": \"An"}, {"dax1_2", "[1, 2]"}, {"dax1_3", "\xff\xfe"}};
  for (auto [name, content] : cases) std::ofstream(dir / (std::string(name) + ".json")) << content;
  testing::internal::CaptureStderr();
  FileStoreBackend disk(dir);
  StoreRegistry stores(disk);
  for (auto [name, content] : cases) {
    EXPECT_TRUE(stores.open(name).values().empty()) << name;
    EXPECT_FALSE(fs::exists(dir / (std::string(name) + ".json")));
    EXPECT_EQ(read(std::string(name) + ".json.bad-1"), content) << "kept, never deleted";
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("dax1_2.json"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3);
}

TEST_F(FileStoreTest, FailedWriteKeepsTheOldFileAndTheGameGoesOn) {
  FileStoreBackend disk(dir);
  StoreRegistry stores(disk);
  LocalStore& s = stores.open("dax1_5");
  s.set("usuario1_5", "Davi");
  s.write();
  fs::create_directory(dir / "dax1_5.json.tmp");  // the write's temporary file cannot be made
  s.set("usuario1_5", "Eva");
  s.write();
  EXPECT_TRUE(s.dirty());
  EXPECT_EQ(read("dax1_5.json"), R"({"usuario1_5":"Davi"})");
}

TEST(MemoryStore, FailedWriteStaysDirtyForTheShutdownToRetry) {
  MemoryStoreBackend disk;
  StoreRegistry stores(disk);
  disk.failWrites = true;
  stores.open("dax1_5").set("usuario1_5", "Eva");
  stores.open("dax1_5").write();
  EXPECT_TRUE(stores.open("dax1_5").dirty());
  disk.failWrites = false;
  stores.writeAll();
  EXPECT_EQ(disk.files["dax1_5"]["usuario1_5"], "Eva");
}

TEST(StoreNames, OnlyPlainNamesNameFiles) {
  for (const char* bad : {"", "../x", "a/b", "a.b", "dax 1"})
    EXPECT_FALSE(FileStoreBackend::validName(bad)) << bad;
  EXPECT_TRUE(FileStoreBackend::validName("highScore1_10"));
}

}  // namespace
}  // namespace roleta
