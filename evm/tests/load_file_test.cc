/*
 * Checks the error text read_load_file gives when a file is past the size limit, worded by the
 * kind of file asked for, and when a missing file's name holds control bytes.
 */
#include "host/load_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gtest/gtest.h"

namespace {

namespace fs = std::filesystem;

TEST(LoadFile, ATooLargeFileIsNamedByItsKindAndAStrangeNameIsShownEscaped) {
  std::string folder = (fs::temp_directory_path() / "evm-load-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string big = folder + "/big";
  {
    std::FILE* f = std::fopen(big.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  // Extends the empty file to one byte past the limit, so no 16 MB of data has to be written.
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(evm::kMaxLoadFileSize + 1)), 0);
  // Never created, so opening it fails; the ESC and BEL in the name must come back as printable
  // \x1B and \x07.
  const std::string odd = folder + "/\x1b]0;t\x07";
  const struct {
    std::string path;
    evm::LoadFileKind kind;
    std::string error;
  } cases[] = {
      {big, evm::LoadFileKind::kSrecords,
       big + ": larger than 16 MB, not an S-record file for this board"},
      {big, evm::LoadFileKind::kStimulus,
       big + ": larger than 16 MB, more than a stimulus file may hold"},
      {odd, evm::LoadFileKind::kStimulus, folder + "/\\x1B]0;t\\x07: No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string text, error;
    EXPECT_FALSE(evm::read_load_file(c.path, &text, &error, c.kind));
    EXPECT_EQ(error, c.error);
  }
  fs::remove_all(folder);
}

}  // namespace
