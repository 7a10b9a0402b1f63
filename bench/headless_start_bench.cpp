// Headless start to exit: the built game running a script that only exits, against a C++ hello
// world, each started the same way many times over, one after the other in turns so that both
// see the same machine. Prints the medians and their ratio.
//   roleta_headless_start_bench [RUNS]   (default 60 of each)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Seconds from starting the program to its exit, its output thrown away; negative on failure.
double run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  if (failed != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const fs::path dir = fs::temp_directory_path() / ("roleta-start-" + std::to_string(getpid()));
  fs::create_directories(dir / "data");
  const std::string script = (dir / "exit.txt").string();
  std::ofstream(script) << "exit\n";
  const std::vector<std::string> game = {
      ROLETA_BINARY, "--script", script,       "--headless",
      "--seed",      "1",        "--data-dir", (dir / "data").string()};
  const std::vector<std::string> hello = {ROLETA_HELLO};
  std::vector<double> gameTimes, helloTimes;
  for (int i = 0; i < runs; ++i) {
    const double h = run(hello), g = run(game);
    if (h < 0 || g < 0) {
      std::fprintf(stderr, "a run failed\n");
      fs::remove_all(dir);
      return 1;
    }
    helloTimes.push_back(h);
    gameTimes.push_back(g);
  }
  fs::remove_all(dir);
  const double g = median(gameTimes), h = median(helloTimes);
  std::printf("headless start to exit: %.2f ms (median of %d)\n", g * 1e3, runs);
  std::printf("C++ hello world:        %.2f ms (median of %d)\n", h * 1e3, runs);
  std::printf("ratio:                  %.2fx\n", g / h);
  return 0;
}
