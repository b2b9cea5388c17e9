// What the fuzz targets share: a scratch folder for the files they read, and a way to
// stop with a message when an input breaks a rule the code must keep.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Makes a fresh folder (in /dev/shm when there is one, so the files cost no disk) and
// moves into it; the files a target writes and the program reads live there.
inline void enter_scratch_directory() {
  char pattern_shm[] = "/dev/shm/vok-fuzz-XXXXXX";
  char pattern_tmp[] = "/tmp/vok-fuzz-XXXXXX";
  const char* folder = mkdtemp(pattern_shm);
  if (!folder) folder = mkdtemp(pattern_tmp);
  if (!folder || chdir(folder) != 0) {
    std::perror("vok fuzz: scratch folder");
    abort();
  }
}

// Replaces the file name with exactly these bytes.
inline void write_whole_file(const char* name, const uint8_t* data, size_t size) {
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) abort();
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

// Ends the run with a finding: libFuzzer keeps the input that led here.
[[noreturn]] inline void fuzz_failure(const std::string& what) {
  std::fprintf(stderr, "vok fuzz: %s\n", what.c_str());
  abort();
}

inline void fuzz_check(bool condition, const std::string& what) {
  if (!condition) fuzz_failure(what);
}
