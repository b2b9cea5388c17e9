/*
 * Feeds byte strings to a MessageReader and checks what comes out: a table of inputs, two messages
 * cut at every position, then a body and a header over their limits. take_all drains the reader
 * into Taken records, whose count is asserted before they are indexed. The reader keeps unfinished
 * input between feeds, which the split test relies on.
 */
#include "dap/dap_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Taken {
  MessageReader::Next next;
  std::string text;  // the body, or the error
};

// Calls next until it answers kNone. A bad header does not end the loop, so an error and the good
// message behind it both come back, in order.
std::vector<Taken> take_all(MessageReader& reader) {
  std::vector<Taken> taken;
  std::string body, error;
  for (MessageReader::Next next = reader.next(&body, &error); next != MessageReader::Next::kNone;
       next = reader.next(&body, &error)) {
    taken.push_back({next, next == MessageReader::Next::kMessage ? body : error});
  }
  return taken;
}

struct FramingCase {
  const char* why;
  std::string input;
  std::vector<Taken> expected;
};

TEST(DapFramingTest, ReadsMessagesAndDropsBadHeadersOnly) {
  using N = MessageReader::Next;
  const FramingCase cases[] = {
      {"one message", "Content-Length: 2\r\n\r\n{}", {{N::kMessage, "{}"}}},
      {"two in one piece, a header of another name between",
       "Content-Length: 1\r\n\r\n1Content-Type: x\r\ncontent-length:  3 \r\n\r\n[2]",
       {{N::kMessage, "1"}, {N::kMessage, "[2]"}}},
      {"no Content-Length, then a good message",
       "Content-Type: x\r\n\r\nContent-Length: 1\r\n\r\n5",
       {{N::kBadHeader, "a header without Content-Length"}, {N::kMessage, "5"}}},
      {"a length that is no number",
       "Content-Length: -4\r\n\r\n",
       {{N::kBadHeader, "a header without Content-Length"}}},
      {"a line without a colon",
       "garbage\r\n\r\nContent-Length: 1\r\n\r\n7",
       {{N::kBadHeader, "a header without Content-Length"}, {N::kMessage, "7"}}},
      {"a body not all there yet", "Content-Length: 5\r\n\r\nabc", {}},
  };
  for (const FramingCase& c : cases) {
    MessageReader reader;
    reader.feed(c.input.data(), c.input.size());
    std::vector<Taken> taken = take_all(reader);
    ASSERT_EQ(taken.size(), c.expected.size()) << c.why;
    for (size_t i = 0; i < taken.size(); ++i) {
      EXPECT_EQ(taken[i].next, c.expected[i].next) << c.why;
      EXPECT_EQ(taken[i].text, c.expected[i].text) << c.why;
    }
  }
}

TEST(DapFramingTest, MessagesSplitAnywhereComeWhole) {
  const std::string input = frame_message("{\"seq\":1}") + frame_message("[]");
  // Both ends count: cut 0 makes the first feed empty, and cut equal to the size makes the second
  // one empty.
  for (size_t cut = 0; cut <= input.size(); ++cut) {
    MessageReader reader;
    reader.feed(input.data(), cut);
    std::vector<Taken> first = take_all(reader);
    reader.feed(input.data() + cut, input.size() - cut);
    std::vector<Taken> rest = take_all(reader);
    first.insert(first.end(), rest.begin(), rest.end());
    ASSERT_EQ(first.size(), 2u) << cut;
    EXPECT_EQ(first[0].text, "{\"seq\":1}");
    EXPECT_EQ(first[1].text, "[]");
  }
}

TEST(DapFramingTest, AnOversizedBodyIsDroppedAndTheNextMessageRead) {
  MessageReader reader;
  // The length is one byte over the limit, and the header goes in alone, so the error must come
  // before any body byte.
  const std::string header =
      "Content-Length: " + std::to_string(MessageReader::kLongestBody + 1) + "\r\n\r\n";
  reader.feed(header.data(), header.size());
  std::vector<Taken> taken = take_all(reader);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].next, MessageReader::Next::kBadHeader);
  // The refused body still arrives and must be skipped, or its bytes would run into the next
  // header.
  const std::string body(MessageReader::kLongestBody + 1, 'x');
  reader.feed(body.data(), body.size());
  const std::string next = frame_message("{}");
  reader.feed(next.data(), next.size());
  taken = take_all(reader);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].text, "{}");
}

TEST(DapFramingTest, AHeaderThatNeverEndsIsDroppedWithinItsBound) {
  MessageReader reader;
  // No line end comes, so only the length can end the header. Bytes left over would join the next
  // Content-Length and change that header's name.
  const std::string endless(MessageReader::kLongestHeader + 10, 'h');
  reader.feed(endless.data(), endless.size());
  std::vector<Taken> taken = take_all(reader);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].next, MessageReader::Next::kBadHeader);
  const std::string next = frame_message("1");
  reader.feed(next.data(), next.size());
  taken = take_all(reader);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].text, "1");
}

}  // namespace
