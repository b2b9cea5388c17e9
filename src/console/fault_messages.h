// vok's own error messages, kept while nobody is at the console: a batch run fails the
// line whose output holds one, so a mistyped command or symbol cannot pass unseen.
#pragma once

#include <string>
#include <vector>

// Shows "\n" and the formatted message, as console_printf would, and keeps the message
// while the console is unattended.
void show_fault(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Keeps text as a message shown (message_box calls it while the console is unattended).
void note_fault_message(const char* text);
// The messages kept since the last take, in order; they are forgotten.
std::vector<std::string> take_fault_messages();
void reset_fault_messages();
