// Reads the game's own content files while the preloader shows, a slice at a time, and reports
// how far it has got in bytes. Files that cannot be read count as done, so a missing picture
// never holds up the start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/game.hpp"

namespace roleta {

class AssetPreloader : public ContentProgress {
 public:
  explicit AssetPreloader(std::vector<std::string> files);
  // Reads up to budgetBytes more; a budget of 0 reads everything.
  void step(std::uint64_t budgetBytes);
  bool done() const { return loaded_ == total_; }
  std::uint64_t loaded() const override { return loaded_; }
  std::uint64_t total() const override { return total_; }

 private:
  struct Entry {
    std::string file;
    std::uint64_t size;
    std::uint64_t read = 0;
  };
  std::vector<Entry> entries_;
  size_t next_ = 0;
  std::uint64_t loaded_ = 0;
  std::uint64_t total_ = 0;
};

// The content the preloader reads: everything under the asset folder and the font files.
std::vector<std::string> contentFiles(const std::string& assetDir,
                                      const std::vector<std::string>& extra);

}  // namespace roleta
