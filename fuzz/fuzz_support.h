#pragma once
// Small helpers the fuzz targets share: splitting one input into several fields, and a
// private temporary folder for targets that must go through a file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Fields separated by `sep`, empty ones kept; at most maxParts (the last takes the rest).
inline std::vector<std::string> Split(std::string_view text, char sep, size_t maxParts = 64) {
  std::vector<std::string> out;
  size_t start = 0;
  while (out.size() + 1 < maxParts) {
    size_t p = text.find(sep, start);
    if (p == std::string_view::npos) break;
    out.emplace_back(text.substr(start, p - start));
    start = p + 1;
  }
  out.emplace_back(text.substr(start));
  return out;
}

// A folder of this process below the system's temporary folder, removed at exit. The name
// is never freed: the exit handler runs after the function's statics are destroyed.
inline const std::string& TempDir() {
  static const std::string* dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro_fuzz_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    auto* kept = new std::string(pattern);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(TempDir(), ec);
    });
    return kept;
  }();
  return *dir;
}

}  // namespace fuzz
