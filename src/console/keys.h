// The key codes of the console, and the bell. A key the console delivers as one
// character is that character; an extended key (0, then the scan code) is joined by the
// form editors and by symbolic mode into the scan code shifted left by 8.
#pragma once

// Control keys, named as the help screen names them.
constexpr int CNTL_B = 0x02;
constexpr int CNTL_D = 0x04;
constexpr int CNTL_F = 0x06;
constexpr int CNTL_H = 0x08;
constexpr int CNTL_N = 0x0E;
constexpr int CNTL_T = 0x14;
constexpr int CNTL_X = 0x18;
constexpr int ESC = 0x1B;
constexpr int kBackspace = 0x08;
constexpr int kDelete = 0x7F;  // what the Backspace key of a Linux terminal sends
constexpr int CR = 0x0D;
constexpr int LF = 0x0A;

// The bell: written to the console for a key that cannot be taken.
constexpr int kBell = 0x07;

// Extended keys as the form editors and the symbolic-mode line editor read them.
constexpr int kKeyF1 = 0x3B00;
constexpr int kKeyHome = 0x4700;
constexpr int kKeyUp = 0x4800;
constexpr int kKeyLeft = 0x4B00;
constexpr int kKeyRight = 0x4D00;
constexpr int kKeyEnd = 0x4F00;
constexpr int kKeyDown = 0x5000;
constexpr int kKeyDel = 0x5300;
