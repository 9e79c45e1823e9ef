/*
 * Checks that text from outside cannot break or flood the log. LogText's escaping is tested
 * directly, then through Debug, where a Capture collects the lines written while it is alive. The
 * last test logs from several threads at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/log/LogText.h"

using namespace engine;

namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative and count as control
// characters.
bool HasControl(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

}  // namespace

TEST(LogText, QuotesEscapeAndBoundOutsideText) {
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"Avatar_F", "\"Avatar_F\""},
      {"", "\"\""},
      {"a\n[error] forged", "\"a\\x0a[error] forged\""},
      {"\x1b[2Jgone", "\"\\x1b[2Jgone\""},
      {"say \"hi\" \\", "\"say \\x22hi\\x22 \\x5c\""},
      {std::string(201, 'x'), "\"" + std::string(200, 'x') + "...\" (201 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogText::Quoted(c.text), c.quoted) << c.text.substr(0, 20);
  // Escaped leaves the quote mark as it is, whereas Quoted has to escape it because it adds its
  // own.
  EXPECT_EQ(LogText::Escaped("a\tb\"c"), "a\\x09b\"c");
}

TEST(LogText, EveryLogLineIsOneBoundedLineWhateverItCarries) {
  Debug::Capture capture;
  std::string huge(10 * 1024 * 1024, 'a');
  // The replacement is also 20 bytes long, so the size stays 10485760; the 9 bytes of "command: "
  // make the 10485769 expected below.
  huge.replace(10, 20, "\n[error] forged\x1b[31m");
  Debug::LogError("command: " + huge);
  Debug::Log("plain line, kept as it is");
  ASSERT_EQ(capture.lines().size(), 2u);
  const std::string& line = capture.lines()[0].text;
  // The extra 40 leaves room for what surrounds the cut text, such as the byte count.
  EXPECT_LE(line.size(), LogText::MaxLine + 40);
  EXPECT_FALSE(HasControl(line));
  EXPECT_NE(line.find("\\x0a[error] forged\\x1b[31m"), std::string::npos);
  EXPECT_NE(line.find("(10485769 bytes)"), std::string::npos) << line.substr(line.size() - 40);
  EXPECT_EQ(capture.lines()[1].text, "plain line, kept as it is");
}

// Worker threads log their rare failures: every line arrives whole, none lost.
TEST(LogText, LinesFromSeveralThreadsAllArrive) {
  Debug::Capture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) Debug::LogWarning("worker " + std::to_string(t) + " line " + std::to_string(i));
    });
  // Joining first ensures all 4 * 500 = 2000 warnings have been logged before they are counted.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(capture.Count(LogType::Warning), 2000u);
  EXPECT_TRUE(capture.Contains("worker 3 line 499"));
}
