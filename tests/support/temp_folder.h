// A folder of a test's own for its files, removed with everything in it when the object
// goes, whether the test passed or failed. Made with kWorkInIt, it is also the working
// directory for the object's life, and the one before comes back afterwards.
#pragma once

#include <filesystem>
#include <string>

class TempFolder {
 public:
  enum Use { kBeside, kWorkInIt };
  explicit TempFolder(Use use = kBeside);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& path() const { return path_; }
  bool ready() const { return !path_.empty(); }
  // The path of name inside the folder.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes, exactly as given, to name inside the folder; returns the file's path.
  std::string write(const std::string& name, const std::string& bytes) const;
  // The bytes of name inside the folder; empty when it cannot be read.
  std::string read(const std::string& name) const;

 private:
  std::string path_;
  std::filesystem::path previous_;  // the working directory before, with kWorkInIt
};
