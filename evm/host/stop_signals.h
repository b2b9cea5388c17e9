// SIGTERM, SIGINT and SIGHUP as a descriptor the server can poll.
#pragma once

namespace evm {

// Blocks the stop signals, ignores SIGPIPE, and returns a descriptor that becomes readable
// when a stop signal arrives; -1 on failure.
int open_stop_signal_fd();

}  // namespace evm
