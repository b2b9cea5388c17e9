// Where a download's sending may stop. The monitor takes a record at its CR: a stop
// between two records (or after a record's last character) would leave it loading,
// waiting for the next one, and the CR LF the loop sends after the download would change
// nothing. So a Ctrl-C there lets the file go on up to the next record's first
// character; the CR LF then ends an unfinished record, and the monitor answers with its
// load error.
#pragma once

#include <cstddef>

class DownloadStopPlace {
 public:
  // The file's byte has gone; true when it begins a record.
  bool sent(char byte);
  // A Ctrl-C after piece[at] (a piece of the file as its reader hands it out, length
  // bytes): true when the sending may stop there, inside a record; else the stop is held
  // until the next record begins.
  bool may_stop(const char* piece, size_t at, size_t length);
  // A Ctrl-C came where the sending could not stop, and is still to take effect.
  bool stop_held() const { return stop_held_; }

 private:
  bool record_begun_ = false;  // a byte other than blanks since the last line end
  bool stop_held_ = false;
};
