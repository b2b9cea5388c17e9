#include "symbolic/log_command.h"

#include <string>

#include "console/console_output.h"
#include "console/session_log.h"

namespace {

void say_where() {
  if (session_log_running()) {
    console_printf("\nLog file (%s) is open.", session_log_path().c_str());
  } else {
    console_write("\nNo log file is open.");
  }
}

void stop() {
  if (!session_log_running()) {
    console_write("\nNo log file is open.");
    return;
  }
  // The line goes into the log as its last one.
  console_printf("\nLog file (%s) closed.", session_log_path().c_str());
  session_log_stop();
}

void start(const std::string& name) {
  std::string message;
  if (!session_log_start(name.c_str(), &message)) {
    console_printf("\n%s", message.c_str());
    return;
  }
  console_printf("\nLog file (%s) opened.", name.c_str());
}

}  // namespace

int command_log(char*, char* rest) {
  std::string name = rest;
  name.erase(name.find_last_not_of(' ') + 1);
  if (name.empty()) {
    say_where();
  } else if (name == "off") {
    stop();
  } else {
    start(name);
  }
  return 1;
}
