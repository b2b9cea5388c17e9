// CNTL_T: sends the S-record file named by load_file_name to the EVM's "load t".
#pragma once

// How a download ended.
enum class DownloadEnding {
  kEndOfFile,      // the whole file was sent
  kEvmError,       // the EVM answered a byte after its 'Y' ("LOAD ERROR - RETRY")
  kBreak,          // Ctrl-C (break_pending, which is cleared)
  kNotTakingData,  // the line took nothing for a while, or there is no link
  kProgramEnding,  // the program was asked to end
  kNoFileName,     // "Load File Name not specified." was shown
  kCannotOpen,     // "Can't open file (%s)." was shown
  kBoardBusy,      // the EVM was still answering a download stopped before: not started
};

// Sends the file. A download that follows one that stopped early first shows what the
// EVM still sends until the line has been quiet for longer than the monitor takes to
// leave its load error, at most for 5 seconds (kBoardBusy when it never goes quiet).
DownloadEnding download_srecords();

// Forgets that a download stopped early (start of a run, and tests).
void reset_download_state();
