#include "console/fault_messages.h"

#include <string>
#include <vector>

#include "console/screen.h"
#include "console/unattended.h"
#include "gtest/gtest.h"
#include "support/fake_seams.h"

namespace {

TEST(FaultMessages, KeptOnlyWhileNobodyIsAtTheConsoleAndTakenOnce) {
  FakeSeams fakes;
  show_fault("Illegal Command (%s).", "foo");
  EXPECT_TRUE(take_fault_messages().empty()) << "somebody saw it: nothing is kept";
  set_console_unattended(true);
  show_fault("Illegal Command (%s).", "foo");
  message_box(0, "Symbol (%s) not in symbol table.", "nosuch");
  EXPECT_EQ(
      take_fault_messages(),
      (std::vector<std::string>{"Illegal Command (foo).", "Symbol (nosuch) not in symbol table."}));
  EXPECT_TRUE(take_fault_messages().empty()) << "taken once";
  EXPECT_NE(fakes.console.text().find("\nIllegal Command (foo)."), std::string::npos)
      << "shown as before";
}

TEST(FaultMessages, AFloodOfMessagesKeepsTheListBounded) {
  FakeSeams fakes;
  set_console_unattended(true);
  for (int i = 0; i < 10000; ++i) show_fault("Value (%d) is out of range.", i);
  std::vector<std::string> kept = take_fault_messages();
  ASSERT_FALSE(kept.empty());
  EXPECT_LT(kept.size(), 1000u);
  EXPECT_EQ(kept.front(), "Value (0) is out of range.") << "the first are kept";
}

}  // namespace
