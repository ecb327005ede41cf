// A test fixture owning a fresh temporary folder, removed after each test,
// and reading a whole file back as text; and whether a test may limit the
// memory of a program it runs.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The address sanitizer's runtime reserves terabytes of address space: no
// limit on it can stand for a limit on memory. gcc says it is there with a
// macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool memory_limits_work = false;
#elif defined(__has_feature)
inline constexpr bool memory_limits_work = !__has_feature(address_sanitizer);
#else
inline constexpr bool memory_limits_work = true;
#endif

class temp_dir_test : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillet_run_tests-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
};
