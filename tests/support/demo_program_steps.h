// The demo program's session, the same over any line: download examples/t.mot with
// CNTL_T, look at its first bytes with md, run it to its SWI, read its result with fdat.
#pragma once

#include <string>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"

inline ::testing::AssertionResult step(VokSession& vok, const char* keys, const char* shown) {
  vok.type(keys);
  if (vok.wait_for_text(shown, 10000)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no " << shown << " after " << keys << "\n"
                                       << vok.screen_text();
}

inline ::testing::AssertionResult run_demo_program_steps(VokSession& vok) {
  auto result = step(vok, "\x14", "S9030100FB");  // CNTL_T: t.mot
  if (!result) return result;
  // The download's summary, then the board's prompt after it: the line is the user's.
  if (!vok.wait_until(
          [&] {
            const std::string text = vok.screen_text();
            size_t summary = text.find("Download ended at the end of the file");
            return summary != std::string::npos && text.find('$', summary) != std::string::npos;
          },
          10000))
    return ::testing::AssertionFailure() << "no summary and prompt\n" << vok.screen_text();
  if (!(result = step(vok, "md start\r",
                      "0100 <start> 9C AE 04 D6 01 28 E7 7F E7 83 5A 26 F6 3F 88 AD")))
    return result;
  if (!(result = step(vok, "g start\r", "SWI"))) return result;
  return step(vok, "fdat result\r", "= 12.000000.");
}
