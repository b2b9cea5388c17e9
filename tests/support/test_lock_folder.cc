#include "support/test_lock_folder.h"

#include <stdlib.h>

#include <memory>

#include "gtest/gtest.h"
#include "platform/uucp_lock.h"
#include "support/temp_folder.h"

namespace {

class LockFolderPerTest : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    folder_ = std::make_unique<TempFolder>();
    if (folder_->ready()) setenv("VOK_LOCK_FOLDER", folder_->path().c_str(), 1);
  }
  void OnTestEnd(const testing::TestInfo&) override {
    unsetenv("VOK_LOCK_FOLDER");
    folder_.reset();
  }
  std::unique_ptr<TempFolder> folder_;
};

// Put in place before main() runs; gtest owns the listener from then on.
[[maybe_unused]] const bool registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new LockFolderPerTest);
  return true;
}();

}  // namespace

std::string test_lock_folder() { return uucp_lock_folder(); }
