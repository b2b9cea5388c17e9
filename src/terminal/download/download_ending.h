// How a download ended, and what vok says of each ending: the opening of the summary
// line, and the failure a batch run reports. One table holds both.
#pragma once

enum class DownloadEnding {
  kEndOfFile,      // the whole file was sent
  kEvmError,       // the EVM answered a byte after its 'Y' ("LOAD ERROR - RETRY")
  kBreak,          // Ctrl-C (break_pending, which is cleared)
  kNotTakingData,  // the line took nothing for a while, or there is no link
  kProgramEnding,  // the program was asked to end
  kNoFileName,     // "Load File Name not specified." was shown
  kCannotOpen,     // "Can't open file (%s)." was shown
  kBoardBusy,      // the EVM was still answering a download stopped before: not started
  kRefused,        // the whole file was sent, and the EVM refused it (its load error, an
                   // ILLEGAL line)
  kNoPrompt,       // the whole file was sent, and no prompt came after it in time
};

// The summary line's opening ("Download ended at the end of the file").
const char* download_summary(DownloadEnding ending);
// What a batch run says failed, or null when the ending is no failure of the line (the
// whole file went; a stop is reported as a stop).
const char* download_failure(DownloadEnding ending);
