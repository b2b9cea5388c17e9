#include "host/stop_signals.h"

#include <signal.h>
#include <sys/signalfd.h>

namespace evm {

int open_stop_signal_fd() {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGHUP);
  if (sigprocmask(SIG_BLOCK, &stops, nullptr) != 0) return -1;
  // A client that goes away while a reply is being written must not end the board.
  signal(SIGPIPE, SIG_IGN);
  return signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
}

}  // namespace evm
