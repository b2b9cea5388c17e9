// A load file made for a test: S1 records of 16 bytes from $0200 on, then S9.
#pragma once

#include <string>

// count records, each one line of the download's echo; the record numbered bad (from 0)
// has a wrong checksum.
std::string srecords(int count, int bad = -1);
