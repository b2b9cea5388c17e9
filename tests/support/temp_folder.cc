#include "support/temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

TempFolder::TempFolder(Use use) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vok-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return;
  path_ = pattern;
  if (use == kWorkInIt) {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
  if (path_.empty()) return;
  // A test may have taken the write permission away.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& bytes) const {
  std::string path = file(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string TempFolder::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) return "";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
