#pragma once
// Small helpers for the ini, path and command-line tests: a fresh folder per test and raw
// file access.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TIniTempFolder {
 public:
  TIniTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ini_test_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    fPath = pattern;
  }
  ~TIniTempFolder() {
    std::error_code ec;
    std::filesystem::permissions(fPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(fPath, ec);
  }
  TIniTempFolder(const TIniTempFolder&) = delete;
  TIniTempFolder& operator=(const TIniTempFolder&) = delete;

  const std::filesystem::path& Path() const { return fPath; }
  // Path of a file in the folder, as text.
  std::string File(const std::string& name) const { return (fPath / name).string(); }
  // The folder with a trailing "/".
  std::string Dir() const { return fPath.string() + "/"; }

 private:
  std::filesystem::path fPath;
};

inline void WriteBytes(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
