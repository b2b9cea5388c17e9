// The real evmsim for end-to-end tests of vok: started on a link in a temporary folder
// without pacing, stopped with SIGTERM when the object goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class EvmsimRunner {
 public:
  explicit EvmsimRunner(const std::string& folder, std::vector<std::string> extra = {});
  ~EvmsimRunner();
  EvmsimRunner(const EvmsimRunner&) = delete;
  EvmsimRunner& operator=(const EvmsimRunner&) = delete;
  // True once the link exists (waits up to 5 s).
  bool ready();
  const std::string& link() const { return link_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string link_;
};
