// The board's serial line as a pseudo-terminal, reached through a symbolic link.
#pragma once

#include <string>

namespace evm {

class PtyLink {
 public:
  PtyLink() = default;
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;
  // Removes the link (when it still leads to this terminal) and closes both sides.
  ~PtyLink();

  // Opens a pseudo-terminal, puts it in raw mode and makes path a symbolic link to its
  // slave side, replacing a symbolic link already there. False with error filled on failure.
  bool open(const std::string& path, std::string* error);

  // The master side, non-blocking: what the board reads and writes.
  int master_fd() const { return master_; }
  const std::string& slave_name() const { return slave_name_; }

 private:
  int master_ = -1;
  // The slave side stays open here, so that the master never sees a hang-up when the
  // program on the other side closes the line, and the line keeps its raw mode.
  int slave_ = -1;
  std::string path_;
  std::string slave_name_;
};

}  // namespace evm
