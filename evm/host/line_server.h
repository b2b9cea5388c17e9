// Serving the monitor on a connected descriptor: moving bytes between the line and the
// monitor at the line's pace, and giving the monitor's runs their slices of time.
#pragma once

#include "monitor/monitor.h"

namespace evm {

enum class ServeEnd { kStopped, kClosed };

// Serves monitor on fd (non-blocking) at baud (0: unpaced) until a stop signal makes stop_fd
// readable (kStopped) or, when fd is not a terminal, the other side closes it (kClosed). A
// terminal whose other side has gone is tried again every 100 ms, so nothing spins. The
// wait blocks in ppoll whenever the monitor has nothing to do.
ServeEnd serve_line(int fd, bool terminal, Monitor& monitor, unsigned baud, int stop_fd);

}  // namespace evm
