// How long the game takes from the start of its process to its first drawn frame, the
// preloader's: the built game in a real window, driven over a pipe by its script runner, which
// draws a frame on every tick. Needs a display (bench/window_figures.sh starts Xvfb for it).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Starts the game, asks for one tick and a dump, and returns the seconds until the dump's line
// came back; a negative value when the game did not answer.
double startToFirstFrame(const fs::path& dataDir) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[1]);
    ::close(out[0]);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string dir = dataDir.string();
    ::execl(ROLETA_BINARY, ROLETA_BINARY, "--script", "-", "--seed", "1", "--data-dir", dir.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  const char ask[] = "tick 1\ndump /\n";
  double seconds = -1;
  if (::write(in[1], ask, sizeof ask - 1) == static_cast<ssize_t>(sizeof ask - 1)) {
    pollfd p{out[0], POLLIN, 0};
    char c = 0;
    if (::poll(&p, 1, 20000) == 1 && ::read(out[0], &c, 1) == 1)
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const char bye[] = "exit\n";
  if (::write(in[1], bye, sizeof bye - 1) < 0) ::kill(pid, SIGKILL);
  ::close(in[1]);
  char sink[4096];
  while (::read(out[0], sink, sizeof sink) > 0) {
  }
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return seconds;
}

void StartToFirstFrame(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run it through bench/window_figures.sh");
    return;
  }
  const fs::path dir = fs::temp_directory_path() / ("roleta-startup-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (auto _ : state) {
    const double s = startToFirstFrame(dir);
    if (s < 0) {
      state.SkipWithError("the game did not answer");
      break;
    }
    state.SetIterationTime(s);
  }
  fs::remove_all(dir);
}
BENCHMARK(StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
