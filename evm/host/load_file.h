// Reading the file that --load names.
#pragma once

#include <cstddef>
#include <string>

namespace evm {

// Far above any S-record file for 64 KB (one data byte a record takes under 1 MB).
inline constexpr size_t kMaxLoadFileSize = 16 * 1024 * 1024;

// What a file read whole is, for the message when it is too large.
enum class LoadFileKind { kSrecords, kStimulus };

// Reads the whole of path into text. False with error filled ("PATH: reason", the path
// shown escaped) when it is not a regular file (a FIFO, a device, a folder), cannot be
// read, or holds more than kMaxLoadFileSize bytes. Never waits for a writer.
bool read_load_file(const std::string& path, std::string* text, std::string* error,
                    LoadFileKind kind = LoadFileKind::kSrecords);

}  // namespace evm
