// Opening a file that must be a regular file: a name that turns out to be a FIFO, a
// device or a folder is refused at once instead of blocking the program.
#pragma once

#include <cstdint>
#include <cstdio>

// Opens path for reading in binary mode when it names a regular file; null otherwise (no
// such file, no permission, or not a regular file). *size gets the file's size in bytes.
// A FIFO is never waited on and a device is never opened.
std::FILE* open_regular_file(const char* path, uint64_t* size);

// True when path names something (of any kind), so that a refused name can be told from a
// missing one.
bool path_exists(const char* path);

// True when path names a regular file (a link to one included).
bool is_regular_file(const char* path);

// Whether a file may be written at path once a run is over: 0 when its folder is there
// and may be written and path names no folder, else the errno that says why (ENOENT,
// ENOTDIR, EACCES, EISDIR).
int file_place_error(const char* path);
