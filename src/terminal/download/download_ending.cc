#include "terminal/download/download_ending.h"

namespace {

struct EndingText {
  DownloadEnding ending;
  const char* summary;
  const char* failure;  // null: not a failure of the batch line
};

constexpr EndingText kEndings[] = {
    {DownloadEnding::kEndOfFile, "Download ended at the end of the file", nullptr},
    {DownloadEnding::kEvmError, "Download stopped by the EVM's error",
     "the download was stopped by the board's error"},
    {DownloadEnding::kBreak, "Download stopped by Ctrl-C", nullptr},
    {DownloadEnding::kNotTakingData, "Download stopped: the line took no data",
     "the download stopped: the board took no data"},
    {DownloadEnding::kProgramEnding, "Download stopped: vok is ending", nullptr},
    // These two end before anything is sent, with a message of their own instead of a
    // summary line.
    {DownloadEnding::kNoFileName, "Download stopped: no load file is named",
     "the download has no file: no load file is named"},
    {DownloadEnding::kCannotOpen, "Download stopped: the file cannot be opened",
     "the download's file cannot be opened"},
    {DownloadEnding::kBoardBusy, "Download not started: the EVM stayed busy",
     "the download did not start: the board was still answering the one before"},
    {DownloadEnding::kRefused, "Download refused by the EVM", "the board did not take the file"},
    {DownloadEnding::kNoPrompt, "Download sent, but the EVM did not prompt after it",
     "the board did not take the file: no prompt came after it"},
};

// The table is in the order of the enum, and a row out of place does not compile.
constexpr bool in_order() {
  int row = 0;
  for (const EndingText& text : kEndings)
    if (static_cast<int>(text.ending) != row++) return false;
  return row == static_cast<int>(DownloadEnding::kNoPrompt) + 1;
}
static_assert(in_order());

const EndingText& text_of(DownloadEnding ending) { return kEndings[static_cast<int>(ending)]; }

}  // namespace

const char* download_summary(DownloadEnding ending) { return text_of(ending).summary; }

const char* download_failure(DownloadEnding ending) { return text_of(ending).failure; }
