// Sending a monitor command as every handler does: eight blanks on the console first,
// then the command's text to the EVM.
#pragma once

// What the console shows before a command goes to the EVM.
constexpr char kEightBlanks[] = "        ";

// Prints eight blanks to the console and sends text to the EVM (no line end).
void send_monitor_text(const char* text);
