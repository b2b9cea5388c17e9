// Bringing the real vok into each mode.
#pragma once

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/help_lines.h"

// Waits for symbolic mode's help screen, striking the key of a missing-symbol-file
// screen on the way; then lets the opening bytes pass and forgets what the EVM received.
::testing::AssertionResult reach_symbolic_mode(VokSession& vok, int timeout_ms = 10000);

// reach_symbolic_mode, then CNTL_N to native mode and its help screen; then lets its
// CR LF pass and forgets what the EVM received.
::testing::AssertionResult reach_native_mode(VokSession& vok, int timeout_ms = 10000);
