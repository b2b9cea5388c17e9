// The lines of vok's screens that tests look for to know where the program is.
#pragma once

// The help screen's line that tells the mode: symbolic mode offers the switch to native
// mode, native mode the switch back.
inline constexpr char kSymbolicModeHelpLine[] = "CNTL_N switches PC to `native' mode.";
inline constexpr char kNativeModeHelpLine[] = "CNTL_N switches PC to `symbolic' mode.";
// The key prompt of a side function's screen (the missing symbol file of a fresh folder).
inline constexpr char kStrikeAnyKey[] = "Strike any key";
