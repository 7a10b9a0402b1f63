// The yardstick for the game's headless start: a C++ program that starts, writes a line and
// exits, built with the game's compiler and flags.
#include <iostream>

int main() {
  std::cout << "hello, world" << std::endl;
}
