#pragma once
// Small helpers for the ini, path and command-line tests: a fresh folder per test and raw
// file access.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/test_support.h"

inline void WriteBytes(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
