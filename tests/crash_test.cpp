// Kills the real game with SIGKILL at random moments while it saves slot texts and pictures, then
// reads the data folder back: every store file must hold either the value it had before the
// save in flight or the new one, whole, and the next game must read exactly that.
//
//   roleta_crash_test [--kills N] [--seed S] [--dir DIR] ROLETA_BINARY
//
// The game is driven through its script runner over a pipe. After each save the driver asks for
// a `dump` and waits for its answer, so it knows which saves have returned (the old value can no
// longer be on disk) and which one may be in flight when the kill lands.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/elements.hpp"
#include "app/facts.hpp"
#include "app/store.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace el = roleta::el;
constexpr std::string_view kTemporaryMark = roleta::FileStoreBackend::kTemporaryMark;
constexpr int kBackspaces = 24;  // more than a slot's field takes: a new text replaces the old
const std::string kOpenCustomWheel = "tick 2\ntap " + std::string(el::kStart) + "\ntap " +
                                     std::string(el::kOpenCustom) + "\ntick 2\n";

// What may be on disk for one store: the value of the last save known to have returned, and the
// value of a save that was sent but not known to have returned.
struct Expected {
  std::optional<json> returned;
  std::optional<json> inFlight;
};

struct Figures {
  int kills = 0;
  long savesReturned = 0;
  long storeFilesChecked = 0;
  long temporaryFilesLeft = 0;  // by kills in the middle of a save; the next game removes them
  long faults = 0;
};

class Game {
 public:
  Game(const std::string& binary, const fs::path& data, const fs::path& errFile, int seed) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      for (int fd : {in[0], in[1], out[0], out[1], err}) ::close(fd);
      const std::string seedText = std::to_string(seed);
      ::execl(binary.c_str(), binary.c_str(), "--script", "-", "--headless", "--seed",
              seedText.c_str(), "--data-dir", data.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Game() {
    kill();
    ::close(to_);
    ::close(from_);
  }

  void send(const std::string& commands) {
    for (size_t done = 0; done < commands.size();) {
      const ssize_t n = ::write(to_, commands.data() + done, commands.size() - done);
      if (n <= 0) throw std::runtime_error("the game stopped reading its script");
      done += static_cast<size_t>(n);
    }
  }

  // The next line the game prints, or nothing when the deadline comes first.
  std::optional<std::string> line(Clock::time_point deadline) {
    for (;;) {
      if (auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string l = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return l;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd p{from_, POLLIN, 0};
      if (left.count() < 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char buf[4096];
      const ssize_t n = ::read(from_, buf, sizeof buf);
      if (n <= 0) throw std::runtime_error("the game ended by itself");
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }

  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Checks every file in the data folder against what may be there; returns the stores found.
std::map<std::string, json> checkFolder(const fs::path& data,
                                        const std::map<std::string, Expected>& expected,
                                        Figures& figures) {
  std::map<std::string, json> found;
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    if (name == roleta::FileStoreBackend::kLockFile) continue;
    if (name.find(kTemporaryMark) != std::string::npos) {
      ++figures.temporaryFilesLeft;
      continue;
    }
    const std::string store = name.substr(0, name.size() - 5);
    if (!name.ends_with(".json") || !expected.contains(store)) {
      std::cerr << "unexpected file " << name << "\n";
      ++figures.faults;
      continue;
    }
    ++figures.storeFilesChecked;
    const json values = json::parse(readFile(entry.path()), nullptr, false);
    const Expected& e = expected.at(store);
    const auto is = [&](const std::optional<json>& v) { return v && *v == values; };
    if (values.is_discarded() || !(is(e.returned) || is(e.inFlight))) {
      std::cerr << "broken store file " << name << ": " << readFile(entry.path()) << " (expected "
                << (e.returned ? e.returned->dump() : "none") << " or "
                << (e.inFlight ? e.inFlight->dump() : "none") << ")\n";
      ++figures.faults;
      continue;
    }
    found[store] = values;
  }
  for (const auto& [store, e] : expected)
    if (e.returned && !found.contains(store) && !e.inFlight) {
      std::cerr << "store file " << store << ".json is gone\n";
      ++figures.faults;
    }
  return found;
}

int usage() {
  std::cerr << "usage: roleta_crash_test [--kills N] [--seed S] [--dir DIR] ROLETA_BINARY\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int kills = 200;
  unsigned seed = 1;
  std::string binary;
  fs::path dir = fs::temp_directory_path() / ("roleta-crash-" + std::to_string(::getpid()));
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto number = [&](auto& out) {
      if (i + 1 >= argc) return false;
      const std::string_view v = argv[++i];
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
      return ec == std::errc() && end == v.data() + v.size();
    };
    if (arg == "--kills") {
      if (!number(kills)) return usage();
    } else if (arg == "--seed") {
      if (!number(seed)) return usage();
    } else if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (binary.empty() && !arg.starts_with("--")) {
      binary = arg;
    } else {
      return usage();
    }
  }
  if (binary.empty()) return usage();
  ::signal(SIGPIPE, SIG_IGN);

  const fs::path data = dir / "data";
  fs::remove_all(dir);
  fs::create_directories(data);
  std::mt19937 random(seed);
  const auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  std::map<std::string, Expected> expected;
  for (int k = 1; k <= roleta::kCustomSlots; ++k) {
    expected[el::textStore(k)];
    expected[el::pictureStore(k)];
  }
  Figures figures;
  const auto started = Clock::now();
  try {
    while (figures.kills < kills) {
      const auto onDisk = checkFolder(data, expected, figures);
      std::vector<std::string> leftOver;
      for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().find(kTemporaryMark) != std::string::npos)
          leftOver.push_back(entry.path().filename().string());
      for (auto& [store, e] : expected) {
        e.returned = onDisk.contains(store) ? std::optional<json>(onDisk.at(store)) : std::nullopt;
        e.inFlight.reset();
      }

      Game game(binary, data, dir / "err.txt", figures.kills);
      // The game reads back exactly what is on disk, and the last run's temporary files are gone.
      std::string reads;
      for (const auto& [store, values] : onDisk) reads += "store " + store + "\n";
      game.send(kOpenCustomWheel + reads + "dump /\n");
      const auto wait = Clock::now() + std::chrono::seconds(20);
      for (const auto& [store, values] : onDisk) {
        const auto l = game.line(wait);
        if (!l) throw std::runtime_error("no answer from the game");
        const json answer = json::parse(*l);
        if (answer["values"] != values) {
          std::cerr << "the game read " << answer.dump() << " from " << values.dump() << "\n";
          ++figures.faults;
        }
      }
      if (!game.line(wait)) throw std::runtime_error("no answer from the game");
      for (const std::string& name : leftOver)
        if (fs::exists(fs::symlink_status(data / name))) {
          std::cerr << "temporary file " << name << " left by a kill was not removed\n";
          ++figures.faults;
        }

      // Saves until the kill, at a random moment a few saves in.
      const auto killAt = Clock::now() + std::chrono::microseconds(pick(0, 20000));
      for (int save = 0;; ++save) {
        const int k = pick(2, roleta::kCustomSlots);  // slot 1's picker opens on a second tap only
        std::string commands;
        std::string store;
        json value;
        if (pick(0, 1) == 0) {
          const std::string text = "k" + std::to_string(figures.kills) + "s" + std::to_string(save);
          store = el::textStore(k);
          value = {{el::textKey(k), text}};
          commands = "tap " + el::slotText(k) + "\n";
          for (int i = 0; i < kBackspaces; ++i) commands += "key Backspace\n";
          commands += "type " + text + "\nkey Return\n";
        } else {
          const int n = pick(1, roleta::kSlotPictures);
          store = el::pictureStore(k);
          value = {{el::pictureKey(k), n}};
          commands = "tap " + el::slotPicture(k) + "\ntick 1\ntap " + el::pickerChoice(k, n) +
                     "\ntick 1\n";
        }
        Expected& e = expected[store];
        e.inFlight = value;
        game.send(commands + "dump /\n");
        if (!game.line(killAt)) break;
        e.returned = value;
        e.inFlight.reset();
        ++figures.savesReturned;
      }
      game.kill();
      ++figures.kills;
      const std::string err = readFile(dir / "err.txt");
      if (!err.empty()) {
        std::cerr << "the game said: " << err;
        ++figures.faults;
      }
    }
    checkFolder(data, expected, figures);
  } catch (const std::exception& e) {
    std::cerr << "roleta_crash_test: " << e.what() << "\n";
    ++figures.faults;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::cout << "kills: " << figures.kills << ", saves returned: " << figures.savesReturned
            << ", store files checked: " << figures.storeFilesChecked
            << ", temporary files left by kills: " << figures.temporaryFilesLeft
            << ", broken or unexpected: " << figures.faults << ", " << seconds << " s\n";
  if (figures.faults == 0)
    fs::remove_all(dir);
  else
    std::cerr << "the data folder is kept in " << data.string() << "\n";
  return figures.faults == 0 ? 0 : 1;
}
