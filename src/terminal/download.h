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
};

DownloadEnding download_srecords();
