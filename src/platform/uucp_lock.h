// The UUCP lock files with which the serial programs of the platform (minicom, picocom,
// cu, tio) keep out of each other's ports: /var/lock/LCK..NAME, holding the PID of the
// program that has the port, right-aligned in ten characters and a newline.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// The NAME of a device's lock file, as minicom forms it: the path under /dev with each
// '/' made '_' ("/dev/ttyUSB0" is "ttyUSB0", "/dev/pts/2" is "pts_2"); the last part of
// a path outside /dev ("/tmp/evm" is "evm"). Empty when the path has no name.
std::string uucp_lock_name(const char* path);

enum class UucpLockResult {
  kTaken,    // the lock file is ours, or none is needed: the lock folder cannot be used, or
             // a stale lock there may not be removed
  kHeld,     // a live process holds the device; its PID is given
  kRefused,  // what stands where the lock file goes is no regular file (a FIFO, a
             // folder, a device, a link): nobody can tell who holds the device
};

struct UucpLockAttempt {
  UucpLockResult result = UucpLockResult::kTaken;
  pid_t holder = 0;       // kHeld: the process named in the lock file
  std::string file;       // kHeld, kRefused: the lock file that stands in the way
  const char* kind = "";  // kRefused: what it is ("a FIFO", "a folder", "a device" ...)
};

// The lock on one device, given up by its destructor.
class UucpLock {
 public:
  UucpLock() = default;
  ~UucpLock();
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

  // Locks the device that path resolves to (links followed: ./evm and
  // /dev/serial/by-id/... lock the device itself). A live process that holds that lock
  // file, or for a link the lock file of the link's own name (which a program given the
  // same link makes), refuses the device. A lock whose process is gone, or whose
  // process (by then another with the same ID) has not had the device open since the
  // lock was a few seconds old, is stale and taken over.
  // A lock folder that does not exist or cannot be written, and a stale lock that may not
  // be removed, are no failure: the device is then locked by flock and TIOCEXCL alone.
  // A lock file is only read when it is a regular file, and never waited on; anything
  // else in its place refuses the device (kRefused).
  UucpLockAttempt take(const char* path);
  // Removes the lock files, if any were made and they still hold this process's PID.
  void release();

 private:
  UucpLockAttempt take_file(const std::string& file, const char* device);

  struct Held {
    int slot;  // the file's place in the list the signal handlers clear
    std::string file;
  };
  Held held_[1];
  int held_count_ = 0;
};

// Removes every lock file this process holds (that still holds its PID). Safe inside a signal
// handler (a crash) and before exit().
void release_uucp_locks();

// The folder of the lock files: the one set here, else VOK_LOCK_FOLDER from the
// environment (for the test suites), else /var/lock. Empty sets none.
void set_uucp_lock_folder(const char* folder);
const char* uucp_lock_folder();

// Gives up every lock held and forgets the folder set (start of a run, and tests).
void reset_uucp_locks();
