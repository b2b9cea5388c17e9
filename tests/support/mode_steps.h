// Bringing the real vok into each mode.
#pragma once

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/help_lines.h"

// Waits for symbolic mode's help screen, striking the key of a missing-symbol-file
// screen on the way; then waits for the opening CR and line end to reach the EVM (when
// its line is the session's) and forgets what the EVM received.
::testing::AssertionResult reach_symbolic_mode(VokSession& vok, int timeout_ms = 10000);

// reach_symbolic_mode, then CNTL_N to native mode and its help screen; then waits for its
// CR LF to reach the EVM and forgets what the EVM received.
::testing::AssertionResult reach_native_mode(VokSession& vok, int timeout_ms = 10000);
