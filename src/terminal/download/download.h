// CNTL_T: sends the S-record file named by load_file_name to the EVM's "load t".
#pragma once

#include "terminal/download/download_ending.h"

// Sends the file. A download that follows one that stopped early first shows what the
// EVM still sends until the line has been quiet for longer than the monitor takes to
// leave its load error, at most for 5 seconds (kBoardBusy when it never goes quiet).
DownloadEnding download_srecords();

// Forgets that a download stopped early (start of a run, and tests).
void reset_download_state();
