/*
 * Sizes the files up front, then reads and discards their bytes in budgeted slices while loaded_
 * climbs to total_. The constructor fixes the order and the total; step walks that order with
 * next_ and each entry's own offset, so a large file can span many calls.
 */
#include "platform/assets.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace roleta {

AssetPreloader::AssetPreloader(std::vector<std::string> files) {
  for (std::string& f : files) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(f, ec);
    // A file whose size cannot be had gets no entry and adds nothing to the total.
    if (ec) continue;
    entries_.push_back({std::move(f), static_cast<std::uint64_t>(size)});
    total_ += size;
  }
}

void AssetPreloader::step(std::uint64_t budgetBytes) {
  static thread_local std::vector<char> buffer(1 << 16);
  std::uint64_t spent = 0;
  // The budget is checked before each chunk, so a step can overshoot it: a budget of 1 still reads
  // 65536 bytes of a larger file.
  while (next_ < entries_.size() && (budgetBytes == 0 || spent < budgetBytes)) {
    Entry& e = entries_[next_];
    std::ifstream in(e.file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(e.read));
    while (e.read < e.size && (budgetBytes == 0 || spent < budgetBytes)) {
      const std::uint64_t want = std::min<std::uint64_t>(buffer.size(), e.size - e.read);
      in.read(buffer.data(), static_cast<std::streamsize>(want));
      // A short read (file changed or unreadable) counts the rest as done.
      const std::uint64_t got = in ? want : e.size - e.read;
      e.read += got;
      loaded_ += got;
      spent += got;
    }
    if (e.read >= e.size) ++next_;
  }
}

std::vector<std::string> contentFiles(const std::string& assetDir,
                                      const std::vector<std::string>& extra) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(assetDir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path().string());
  // Directory iteration has no set order; sorting makes the reading order repeatable.
  std::sort(files.begin(), files.end());
  files.insert(files.end(), extra.begin(), extra.end());
  return files;
}

}  // namespace roleta
