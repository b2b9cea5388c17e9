// The lines the program shows when its serial device goes away and comes back, as the
// end-to-end tests of real boards and network ports look for them.
#pragma once

#include <string>

inline std::string lost_line(const std::string& device) {
  return "*** Link to " + device + " lost; retrying every second.";
}

inline std::string back_line(const std::string& device) {
  return "*** Link to " + device + " is back.";
}

inline std::string in_use_line(const std::string& device, const std::string& by) {
  return "*** " + device + " is in use by another " + by + "; retrying less often.";
}
