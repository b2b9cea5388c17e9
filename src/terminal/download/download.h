// CNTL_T: sends the S-record file named by load_file_name to the EVM's "load t".
#pragma once

#include <string>

#include "terminal/download/download_ending.h"

// Sends the file. A download that follows one that stopped early first shows what the
// EVM still sends until the line has been quiet for longer than the monitor takes to
// leave its load error, at most for 5 seconds (kBoardBusy when it never goes quiet).
// With nobody at the console the EVM's prompt after the last record is awaited for up to
// prompt_wait_ms (kNoPrompt when it does not come); a file the EVM refuses with its load
// error or an ILLEGAL line ends as kRefused, in both cases.
constexpr int kDownloadPromptWaitMs = 5000;
DownloadEnding download_srecords(int prompt_wait_ms = kDownloadPromptWaitMs);

// The line with which the EVM refused the latest download, or empty.
const std::string& download_refusal();

// Forgets that a download stopped early (start of a run, and tests).
void reset_download_state();
