#include "app/store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace roleta {

std::optional<nlohmann::json> MemoryStoreBackend::load(const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

bool MemoryStoreBackend::save(const std::string& name, const nlohmann::json& values) {
  if (failWrites) return false;
  files[name] = values;
  return true;
}

FileStoreBackend::FileStoreBackend(std::filesystem::path dir) : dir_(std::move(dir)) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
}

bool FileStoreBackend::validName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

std::filesystem::path FileStoreBackend::fileOf(const std::string& name) const {
  return dir_ / (name + ".json");
}

void FileStoreBackend::moveAside(const std::filesystem::path& file) {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = file;
    aside += ".bad-" + std::to_string(n);
    if (std::filesystem::exists(aside, ec)) continue;
    std::filesystem::rename(file, aside, ec);
    if (!ec) {
      std::cerr << "roleta: unreadable store file " << file.string() << " moved aside to "
                << aside.string() << "; that store starts empty\n";
      return;
    }
    break;
  }
  std::cerr << "roleta: unreadable store file " << file.string()
            << " could not be moved aside; that store starts empty\n";
}

std::optional<nlohmann::json> FileStoreBackend::load(const std::string& name) {
  if (!validName(name)) return std::nullopt;
  const std::filesystem::path file = fileOf(name);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  nlohmann::json values = nlohmann::json::parse(buf.str(), nullptr, false);
  if (!in.good() && !in.eof()) values = nlohmann::json::value_t::discarded;
  if (values.is_discarded() || !values.is_object()) {
    moveAside(file);
    return std::nullopt;
  }
  return values;
}

namespace {
bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

bool FileStoreBackend::save(const std::string& name, const nlohmann::json& values) {
  if (!validName(name)) return false;
  const std::filesystem::path file = fileOf(name);
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  const std::string data = values.dump();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

LocalStore::LocalStore(StoreBackend& backend, std::string name)
    : backend_(backend), name_(std::move(name)) {
  if (auto kept = backend_.load(name_)) values_ = std::move(*kept);
}

const nlohmann::json* LocalStore::get(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &*it;
}

void LocalStore::set(std::string_view key, nlohmann::json value) {
  values_[std::string(key)] = std::move(value);
  dirty_ = true;
  ++version_;
}

void LocalStore::write() {
  // A failed write keeps the values in memory and dirty, so the shutdown tries again.
  dirty_ = !backend_.save(name_, values_);
}

void LocalStore::erase() {
  values_ = nlohmann::json::object();
  ++version_;
  write();
}

void LocalStore::writeAs(const nlohmann::json& values) {
  backend_.save(name_, values);
}

void LocalStore::forget() {
  values_ = nlohmann::json::object();
  dirty_ = false;
  ++version_;
}

LocalStore& StoreRegistry::open(std::string_view name) {
  auto it = open_.find(name);
  if (it != open_.end()) return *it->second;
  auto store = std::make_unique<LocalStore>(backend_, std::string(name));
  LocalStore& ref = *store;
  open_.emplace(std::string(name), std::move(store));
  return ref;
}

void StoreRegistry::writeAll() {
  for (auto& [name, store] : open_)
    if (store->dirty()) store->write();
}

}  // namespace roleta
