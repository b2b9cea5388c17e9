// The lines of vok's screens that tests look for to know where the program is.
#pragma once

// The help screen's line that tells the mode: symbolic mode offers the switch to native
// mode, native mode the switch back.
inline constexpr char kSymbolicModeHelpLine[] = "CNTL_N switches PC to `native' mode.";
inline constexpr char kNativeModeHelpLine[] = "CNTL_N switches PC to `symbolic' mode.";
// The help screen's last line.
inline constexpr char kHelpScreenLastLine[] =
    "exit and enter 1 or 2 as an argument after typing VOK.";
// The key prompt of a side function's screen (the missing symbol file of a fresh folder).
inline constexpr char kStrikeAnyKey[] = "Strike any key";
