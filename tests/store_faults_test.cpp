// The file store on a failing disk: each call of a save made to fail in turn, as a full,
// read-only or broken disk makes it fail; the old value stays on disk, the failure is reported,
// and the next write after the fault puts the new value there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/file_layer.hpp"
#include "app/store.hpp"

namespace roleta {
namespace {

namespace fs = std::filesystem;

// The real file system, with a record of every call and the faults a test asks for.
class FaultyFiles : public FileLayer {
 public:
  // Each override records its name here before its fault is decided, so a failed call takes an
  // index as well. Clearing the list restarts the numbering, which makes index 0 the first call of
  // whatever runs next.
  std::vector<std::string> calls;
  int failAt = -1;  // the index in `calls` of the one call to fail
  int error = EIO;
  // Looked up before `failAt`, so a name listed here fails with its own errno whatever its index.
  // It suits the tests where the number of calls before the fault doesn't matter.
  std::map<std::string, int> alwaysFail;  // calls that fail every time, with their errno
  // A cap of 1 makes the real write return short counts, and a cap of 0 makes it take nothing
  // without an error, two results a caller of write has to handle apart from -1.
  size_t maxWrite = SIZE_MAX;             // bytes a write takes at most

  int makeFolders(const std::string& p) override {
    return fault("makeFolders") ? -1 : FileLayer::makeFolders(p);
  }
  int openFolder(const std::string& p) override {
    return fault("openFolder") ? -1 : FileLayer::openFolder(p);
  }
  int openAt(int d, const std::string& n, int f, mode_t m) override {
    return fault("openAt") ? -1 : FileLayer::openAt(d, n, f, m);
  }
  ssize_t read(int fd, void* b, size_t n) override {
    return fault("read") ? -1 : FileLayer::read(fd, b, n);
  }
  ssize_t write(int fd, const void* b, size_t n) override {
    return fault("write") ? -1 : FileLayer::write(fd, b, std::min(n, maxWrite));
  }
  int fsync(int fd) override { return fault("fsync") ? -1 : FileLayer::fsync(fd); }
  int close(int fd) override {
    // A failed close still releases the descriptor, as on Linux.
    const bool fails = fault("close");
    // The real close may set errno itself, so the value left by `fault` is kept across it. Without
    // this the store could report another reason than the one the test asked for.
    const int e = errno;
    FileLayer::close(fd);
    errno = e;
    return fails ? -1 : 0;
  }
  int fstat(int fd, struct stat& st) override {
    return fault("fstat") ? -1 : FileLayer::fstat(fd, st);
  }
  int lock(int fd, int op) override { return fault("lock") ? -1 : FileLayer::lock(fd, op); }
  int renameAt(int d, const std::string& a, const std::string& b) override {
    return fault("renameAt") ? -1 : FileLayer::renameAt(d, a, b);
  }
  int renameNoReplace(int d, const std::string& a, const std::string& b) override {
    return fault("renameNoReplace") ? -1 : FileLayer::renameNoReplace(d, a, b);
  }
  int linkAt(int d, const std::string& a, const std::string& b) override {
    return fault("linkAt") ? -1 : FileLayer::linkAt(d, a, b);
  }
  int unlinkAt(int d, const std::string& n) override {
    return fault("unlinkAt") ? -1 : FileLayer::unlinkAt(d, n);
  }
  std::vector<std::string> list(int d) override {
    // The return type has no room for an error, so a failed listing looks like an empty folder,
    // with errno set beside it.
    return fault("list") ? std::vector<std::string>{} : FileLayer::list(d);
  }

 private:
  bool fault(const char* call) {
    calls.push_back(call);
    if (auto it = alwaysFail.find(call); it != alwaysFail.end()) {
      errno = it->second;
      return true;
    }
    // The call was pushed just above, so its index is the size less one. After a clear, `failAt` 2
    // lets two calls through and fails the third; -1 matches no index and so turns the fault off.
    if (static_cast<int>(calls.size()) - 1 != failAt) return false;
    errno = error;
    return true;
  }
};

// Each test gets an empty folder of its own, named after the process and the test so that parallel
// runs don't share one. The tests build their backend on `files`, and change its faults while the
// store is in use.
class StoreFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("roleta-faults-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Reads straight from the disk and not through `files`, so that looking at the result neither
  // adds to `calls` nor meets a fault. A file that doesn't exist reads as an empty text.
  std::string onDisk(const std::string& file = "dax1_3.json") {
    std::ifstream in(dir / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t filesInFolder() {
    // Counts the direct entries of the folder, the lock file among them.
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
  }
  // The exact bytes of a saved store with one value: text("old") is {"usuario1_3":"old"}. Nothing
  // is escaped, so `t` must hold no quotes or backslashes.
  static std::string text(const char* t) { return std::string(R"({"usuario1_3":")") + t + "\"}"; }
  fs::path dir;
  FaultyFiles files;
};

enum class OnDisk { Old, New };

// First a save without faults proves that the table lists its calls in order, then each row is
// failed in its own round. A round saves "old", saves "new" with one fault, checks disk, report
// and memory, and saves once more without the fault.
TEST_F(StoreFaults, EveryCallOfASaveFailingInTurnIsReportedAndTheNextWriteSucceeds) {
  // A row's position is also the index of the call to fail, so the rows must stay in the order in
  // which a save makes its calls. The rename divides them: before it the old file is untouched,
  // after it the new one is in place.
  const struct {
    const char* call;
    int error;
    OnDisk after;
    bool reported;
  } steps[] = {
      {"openFolder", EACCES, OnDisk::Old, true},
      {"openAt", EROFS, OnDisk::Old, true},  // the temporary file
      {"write", ENOSPC, OnDisk::Old, true},
      {"fsync", EIO, OnDisk::Old, true},
      {"close", EIO, OnDisk::Old, true},  // the temporary file, as a network disk reports late
      {"renameAt", EROFS, OnDisk::Old, true},
      {"fsync", EIO, OnDisk::New, true},   // the folder: renamed, but not known to be on the disk
      {"close", EIO, OnDisk::New, false},  // the folder: nothing can be lost any more
  };
  FileStoreBackend disk(dir, files);
  StoreRegistry stores(disk);
  LocalStore& s = stores.open("dax1_3");
  s.set("usuario1_3", "old");
  // Drops the calls made by building the backend and opening the store, so that only those of the
  // save are compared.
  files.calls.clear();
  s.write();
  std::vector<std::string> save;
  for (const auto& step : steps) save.push_back(step.call);
  // Stops the test here on a difference, since one call more or less would shift the indexes and
  // make later rows fail the wrong call.
  ASSERT_EQ(files.calls, save) << "every call of a save has its case below";

  std::uint64_t failures = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const auto& step = steps[i];
    SCOPED_TRACE(std::string(step.call) + " #" + std::to_string(i));
    // The round before left "new" on disk, so the old value is saved again first; otherwise an
    // untouched file could not be told from a replaced one.
    s.set("usuario1_3", "old");
    s.write();
    ASSERT_EQ(onDisk(), text("old"));
    files.calls.clear();
    files.failAt = static_cast<int>(i);
    files.error = step.error;
    s.set("usuario1_3", "new");
    ::testing::internal::CaptureStderr();
    s.write();
    const std::string err = ::testing::internal::GetCapturedStderr();
    files.failAt = -1;

    EXPECT_EQ(onDisk(), text(step.after == OnDisk::Old ? "old" : "new"));
    EXPECT_EQ(filesInFolder(), 2u) << "the store and the lock file: no temporary file left";
    if (step.reported) {
      // The registry counts over all rounds, so the expected number grows with them: it reaches 7
      // after the last reported row, and the eighth adds nothing.
      failures += 1;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_NE(err.find("store dax1_3"), std::string::npos) << err;
      EXPECT_NE(err.find(std::strerror(step.error)), std::string::npos) << err;
      // The store stays dirty even when the folder's fsync failed and the file already holds the
      // new value, because the rename may not survive a power cut. The next write has to do the
      // save again.
      EXPECT_TRUE(s.dirty());
    } else {
      EXPECT_EQ(err, "");
      EXPECT_FALSE(s.dirty());
    }
    EXPECT_EQ(stores.writeFailures().count, failures);
    EXPECT_EQ(*s.get("usuario1_3"), "new") << "kept in memory";

    s.write();
    EXPECT_FALSE(s.dirty()) << "the next write after the fault succeeds";
    EXPECT_EQ(onDisk(), text("new"));
  }
}

TEST_F(StoreFaults, ShortWritesAreCarriedOnAndAWriteThatTakesNothingIsADiskFull) {
  FileStoreBackend disk(dir, files);
  StoreRegistry stores(disk);
  LocalStore& s = stores.open("dax1_3");
  // One byte a write splits the four bytes of the emoji over four calls, so a writer that lost its
  // place between them would leave a damaged text.
  files.maxWrite = 1;
  s.set("usuario1_3", "Ana 💃");
  s.write();
  EXPECT_EQ(onDisk(), text("Ana 💃"));
  // A write that returns 0 sets no errno, so the store itself has to name ENOSPC. Trying again for
  // as long as nothing is taken would not end.
  files.maxWrite = 0;
  s.set("usuario1_3", "Bia");
  ::testing::internal::CaptureStderr();
  s.write();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(std::strerror(ENOSPC)),
            std::string::npos);
  EXPECT_EQ(onDisk(), text("Ana 💃"));
  EXPECT_TRUE(s.dirty());
}

TEST_F(StoreFaults, AMissingFolderThatCannotBeCreatedIsReported) {
  // ENOENT on opening is what leads the store to create the folder, and the creation then fails
  // with EACCES. The report must carry this second error and the step it belongs to, not the first
  // one.
  files.alwaysFail = {{"openFolder", ENOENT}, {"makeFolders", EACCES}};
  FileStoreBackend disk(dir / "roleta", files);
  StoreRegistry stores(disk);
  // Only set, not written, so the one failure counted below comes from `writeAll`.
  stores.open("nem1_2").set("highScore1_2", 5);
  ::testing::internal::CaptureStderr();
  stores.writeAll();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("store nem1_2: " + (dir / "roleta").string() +
                     ": creating the data folder: " + std::strerror(EACCES)),
            std::string::npos)
      << err;
  EXPECT_EQ(stores.writeFailures().count, 1u);
}

// The broken file is the only copy of what the player had, so as long as it can't be moved the
// store must refuse to save and keep the new value in memory.
TEST_F(StoreFaults, ABrokenFileThatCannotBeMovedAsideIsNeverSavedOver) {
  std::ofstream(dir / "dax1_3.json") << "broken";
  files.alwaysFail = {{"renameNoReplace", EACCES}};
  FileStoreBackend disk(dir, files);
  StoreRegistry stores(disk);
  ::testing::internal::CaptureStderr();
  LocalStore& s = stores.open("dax1_3");
  EXPECT_TRUE(s.values().empty());
  s.set("usuario1_3", "Ana");
  // Fails although writing itself would work, because the broken file still holds the store's
  // name. The refusal counts as a failed write like one from the disk.
  s.write();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("could not be moved aside"), std::string::npos) << err;
  EXPECT_EQ(onDisk(), "broken");
  EXPECT_EQ(stores.writeFailures().count, 1u);

  // Where renames cannot refuse to replace, a new link cannot replace either.
  files.alwaysFail = {{"renameNoReplace", EINVAL}};
  ::testing::internal::CaptureStderr();
  // The write tries the move again before it saves, which is how a store that was blocked at
  // opening recovers without being opened anew. The name bad-1 is still free, as the earlier
  // attempt moved nothing.
  s.write();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(onDisk("dax1_3.json.bad-1"), "broken");
  EXPECT_EQ(onDisk(), text("Ana"));
  EXPECT_FALSE(s.dirty());
}

TEST_F(StoreFaults, AFileThatCannotBeReadIsMovedAsideWhole) {
  std::ofstream(dir / "dax1_3.json") << text("Ana");
  // Opening still works and only reading fails, so the store knows nothing of the content. A move
  // by name needs no reading, which is why the whole text turns up under bad-1 below.
  files.alwaysFail = {{"read", EIO}};
  FileStoreBackend disk(dir, files);
  StoreRegistry stores(disk);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(stores.open("dax1_3").values().empty());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(std::strerror(EIO)), std::string::npos);
  EXPECT_EQ(onDisk("dax1_3.json.bad-1"), text("Ana"));
}

}  // namespace
}  // namespace roleta
