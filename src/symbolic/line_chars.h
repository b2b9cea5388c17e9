// What a symbolic-mode command line may hold: which characters, and how many.
#pragma once

// Characters the line holds at most; one more byte keeps the terminator.
constexpr int kCommandLineLength = 255;

// True for letters, digits, and space # $ % + - . / ; _
bool is_line_char(int key);
