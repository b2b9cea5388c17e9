// Runs a test inside a fresh temporary directory: the working directory is changed to
// it for the life of the object, then changed back, and the directory is removed with
// everything in it, whether the test passed or failed.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class WorkInTempDirectory {
 public:
  WorkInTempDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vok_work_XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      path_ = pattern;
      std::filesystem::current_path(path_);
    }
  }
  ~WorkInTempDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    if (path_.empty()) return;
    // A test may have taken the write permission away.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  WorkInTempDirectory(const WorkInTempDirectory&) = delete;
  WorkInTempDirectory& operator=(const WorkInTempDirectory&) = delete;

  const std::string& path() const { return path_; }
  bool ready() const { return !path_.empty(); }
  // Writes bytes exactly as given to name in the directory.
  static void write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // The bytes of name, or "<missing>" when it cannot be read.
  static std::string read(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    if (!file) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path previous_;
  std::string path_;
};
