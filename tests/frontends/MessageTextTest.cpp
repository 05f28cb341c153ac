// What a message may carry of a value from outside: every byte that could
// cut a line, steer a terminal or reorder the text is written out, and a
// huge value is cut to a few hundred bytes with its length after it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MessageText.h"
#include "frontends/common/StdSinks.h"

namespace clearlot {
namespace {

TEST(MessageText, EscapingWritesOutEverythingThatActsWithoutPrinting) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"plain text", "plain text"},
        {std::string("car \"B\0x\"", 9), "car \"B\\x00x\""},  // a NUL no longer ends the line
        {"a\nb\r\tc\x1b[2J\x7f", "a\\nb\\r\\tc\\x1b[2J\\x7f"},
        {"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80"},  // UTF-8 as it is
        {"\xc2\x9b"
         "2J",
         "\\u009b2J"},                                               // C1 CSI
        {"\xc2\x80 \xc2\x9f \xc2\xa0", "\\u0080 \\u009f \xc2\xa0"},  // the C1 range, and the first character past it
        {"line\xe2\x80\xa8sep\xe2\x80\xa9", "line\\u2028sep\\u2029"},
        {"\xe2\x80\xae"
         "evil\xe2\x81\xa6",
         "\\u202eevil\\u2066"},                        // bidirectional overrides
        {"\xff\xfe", "\\xff\\xfe"},                    // not UTF-8
        {"\xc3", "\\xc3"},                             // cut short
        {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xe2\x28\xa1", "\\xe2(\\xa1"},               // a broken sequence, the ASCII inside kept
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeControlCharacters(c.in), c.out) << c.out;
    // A log line turns its breaks into spaces and escapes the rest the same way.
    EXPECT_EQ(MessageLine(std::string("a\nb\0\xc2\x9b", 6)), "a b\\x00\\u009b");
}

TEST(MessageText, EchoedValuesAndWholeLinesAreCutWithTheirLength) {
    EXPECT_EQ(Echo("short"), "short");
    EXPECT_EQ(Echo(std::string(kMaxEchoedBytes, 'x')), std::string(kMaxEchoedBytes, 'x'));
    EXPECT_EQ(Echo(std::string(kMaxEchoedBytes + 1, 'x')),
              std::string(kMaxEchoedBytes, 'x') + "... (" + std::to_string(kMaxEchoedBytes + 1) + " bytes in all)");
    // Never inside a character: "é" is two bytes and would straddle the cut.
    std::string accents = std::string(kMaxEchoedBytes - 1, 'x') + "\xc3\xa9\xc3\xa9";
    EXPECT_EQ(Echo(accents),
              std::string(kMaxEchoedBytes - 1, 'x') + "... (" + std::to_string(accents.size()) + " bytes in all)");
    // A 50 MB line comes out as a line a person can read, ending in what was cut.
    std::string huge = "tap " + std::string(50'000'000, '\x1b');
    std::string line = MessageLine(huge);
    EXPECT_LE(line.size(), kMaxMessageBytes + 60);
    EXPECT_NE(line.find("... (a line of 50000004 bytes, cut)"), std::string::npos) << line.substr(line.size() - 80);
    // Cut between escapes, never through one.
    std::string kept = line.substr(0, line.find("..."));
    EXPECT_EQ(kept.substr(0, 4), "tap ");
    EXPECT_EQ((kept.size() - 4) % 4, 0u) << "an escape was cut through";
}

}  // namespace
}  // namespace clearlot
