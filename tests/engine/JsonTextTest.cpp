// The fast JSON reader must give the very document, number kinds included,
// and the very error, that nlohmann's own reader gives for the same text;
// every number exactly as written, and a refusal, never a crash, for a
// document nested too deep.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/JsonText.h"

namespace clearlot {
namespace {

using Json = nlohmann::json;

// Equal values of equal kinds all the way down: nlohmann's == holds 1u and 1 equal.
void ExpectSameDocument(const Json& fast, const Json& general, const std::string& where) {
    ASSERT_EQ(fast.type(), general.type()) << where;
    if (fast.is_object()) {
        ASSERT_EQ(fast.size(), general.size()) << where;
        for (auto it = general.begin(); it != general.end(); ++it) {
            ASSERT_TRUE(fast.contains(it.key())) << where << "/" << it.key();
            ExpectSameDocument(fast.at(it.key()), it.value(), where + "/" + it.key());
        }
    } else if (fast.is_array()) {
        ASSERT_EQ(fast.size(), general.size()) << where;
        for (std::size_t i = 0; i < fast.size(); ++i)
            ExpectSameDocument(fast[i], general[i], where + "[" + std::to_string(i) + "]");
    } else if (fast.is_number_float()) {
        // Bit for bit, so that -0.0 and 0.0 differ.
        EXPECT_EQ(fast.dump(), general.dump()) << where;
        EXPECT_EQ(std::signbit(fast.get<double>()), std::signbit(general.get<double>())) << where;
    } else {
        EXPECT_EQ(fast, general) << where;
    }
}

TEST(JsonTextTest, GivesTheGeneralReadersDocumentForEveryKindOfValue) {
    const char* texts[] = {
        "{}",
        "[]",
        "null",
        "true",
        "0",
        "-0",
        "-0.0",
        "0.0",
        "7",
        "-7",
        "1.5",
        "1e2",
        "1E-2",
        "-1.25e+3",
        "4294967295",
        "4294967296",
        "-2147483648",
        "-2147483649",
        "9223372036854775807",
        "9223372036854775808",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "123456789012345678901234567890",
        "0.1",
        "0.800000011920929",
        "2.2250738585072014e-308",
        "4.9e-324",
        "1.7976931348623157e308",
        "0.30000000000000004",
        "3.141592653589793238462643383279",
        R"("plain")",
        R"("tab\tquote\"slash\/back\\")",
        R"("\u00e9\u4e2d\ud83d\ude00")",
        "\"caf\xc3\xa9\"",
        R"({"a": 1, "b": [true, false, null, {"c": "d"}], "e": {"f": {"g": [[], [1, [2, [3]]]]}}})",
        R"({"same": 1, "same": 2})",
        R"({"": 0})",
        " \t\r\n [1 , 2]\n ",
    };
    for (const char* text : texts) ExpectSameDocument(ParseJsonText(text), Json::parse(text), text);
}

TEST(JsonTextTest, GivesTheGeneralReadersErrorForBadText) {
    const std::string texts[] = {
        "",
        "{",
        "[1,]",
        "{\"a\":1,}",
        "{'a':1}",
        "[1 2]",
        "01",
        "1.",
        ".5",
        "+1",
        "-",
        "1e",
        "NaN",
        "Infinity",
        "tru",
        "\"open",
        "\"bad \\x escape\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"tab\there\"",
        "\"\xff\"",
        "\"\xc3\"",
        "{} {}",
        "[1] x",
        "// comment\n{}",
        std::string("[\"a\0b\"]", 7),
        "1e400",
        "-1e400",
        "[\"\\udc00\\ud800\"]",
        "[\"\\uD83D\\uDE00\\uDFFF\"]",
    };
    for (const std::string& text : texts) {
        std::string general;
        try {
            Json accepted = Json::parse(text);
            general = "accepted";
        } catch (const Json::exception& e) {
            general = e.what();
        }
        std::string fast;
        try {
            ParseJsonText(text);
            fast = "accepted";
        } catch (const Json::exception& e) {
            fast = e.what();
        }
        EXPECT_NE(general, "accepted") << text;
        EXPECT_EQ(fast, general) << text;
    }
    // What the general reader accepts although the fast one would not read it
    // so: a byte-order mark, a NUL after the document.
    for (const std::string& text : {std::string("\xef\xbb\xbf[1]"), std::string("{\"a\":[1]}\0{}", 12)})
        ExpectSameDocument(ParseJsonText(text), Json::parse(text), text);
}

// Every scene and prefab the game ships, read both ways.
TEST(JsonTextTest, ReadsEveryShippedJsonFileAsTheGeneralReaderDoes) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(CLEARLOT_ASSET_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ExpectSameDocument(ParseJsonText(text.str()), Json::parse(text.str()), entry.path().string());
        ++files;
    }
    EXPECT_GT(files, 0);
}

// Zeros with huge exponents or long tails came back as garbage (7.7e25 for
// "0e52") or as "out of range" from the reader's own conversion; every
// spelling must read as the C library's correctly rounded strtod reads it.
TEST(JsonTextTest, EveryNumberSpellingReadsAsStrtodReadsIt) {
    std::vector<std::string> spellings = {
        "0e43",
        "0e52",
        "0E+52",
        "0e100",
        "0e308",
        "0e309",
        "0e400",
        "0e99999",
        "-0e52",
        "-0e400",
        "0e-400",
        "0.0e43",
        "0.00000000000000000000000",
        "0.000000000000000000000000000000000000000000000000001e-400",
        "-0.0000000000000000000000000000",
        "0.0000000000000000000000000000000000000e308",
        "1e-400",
        "-1e-400",
        "2e-324",
        "3e-324",
        "4.9406564584124654e-324",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "0.1",
        "0.30000000000000004",
        "9007199254740993.0",
        "9007199254740993e0",
        "1e23",
        "8.589973e9",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "123456789012345678901234567890e-10",
        "1." + std::string(400, '0') + "1",
        "0." + std::string(400, '0') + "1e400",
        "1e0000000000000000000001",
        "7.7e25",
        "-12.5e-3",
        "1E2",
        "5e-1",
    };
    for (const std::string& text : spellings) {
        SCOPED_TRACE(text);
        double expected = std::strtod(text.c_str(), nullptr);
        Json doc = ParseJsonText("[" + text + "]");
        ASSERT_TRUE(doc[0].is_number_float());
        double got = doc[0].get<double>();
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " != " << expected;
        // Inside an object too, where the fast reader hands its numbers over from a key.
        EXPECT_EQ(ParseJsonText("{\"z\":" + text + "}")["z"].get<double>(), expected);
    }
    // Beyond a double stays refused, as the general reader refuses it.
    for (const char* text : {"1e309", "-1e400",
                             "1"
                             "0000000000000000000000000000000000000000e300"})
        EXPECT_THROW(ParseJsonText(text), Json::out_of_range) << text;
}

// 100,000 "[" killed the program in the reader's recursion; the limit is
// exact, the same in the fast and the general reader, and past it the reason
// names the nesting.
TEST(JsonTextTest, NestingPastTheLimitIsRefusedWithoutRecursing) {
    auto nest = [](std::size_t depth, const char* open, const char* close, const std::string& tail = "") {
        std::string s;
        for (std::size_t i = 0; i < depth; ++i) s += open;
        s += "1";
        for (std::size_t i = 0; i < depth; ++i) s += close;
        return s + tail;
    };
    const std::string nul("\0", 1);  // sends the text to the general reader
    for (const std::string& tail : {std::string(), nul}) {
        SCOPED_TRACE(tail.empty() ? "fast reader" : "general reader");
        EXPECT_NO_THROW(ParseJsonText(nest(kMaxJsonDepth, "[", "]", tail)));
        EXPECT_NO_THROW(ParseJsonText(nest(kMaxJsonDepth, "{\"a\":", "}", tail)));
        for (std::size_t depth : {kMaxJsonDepth + 1, std::size_t{100000}}) {
            for (auto [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}, std::pair{"[{\"b\":", "}]"}}) {
                try {
                    ParseJsonText(nest(depth, open, close, tail));
                    ADD_FAILURE() << depth << " " << open << " was accepted";
                } catch (const JsonNestingError& e) {
                    EXPECT_EQ(JsonErrorReason(e), "not valid JSON (nested more than 512 deep)");
                }
            }
        }
        // Unclosed: still the nesting, found before the end of the text.
        EXPECT_THROW(ParseJsonText(std::string(100000, '[') + tail), JsonNestingError);
    }
    EXPECT_THROW(ParseJsonTextGeneral(nest(100000, "[", "]")), JsonNestingError);
    // Errors before the limit is reached keep their own reason.
    try {
        ParseJsonText("[[[x" + std::string(100000, '['));
        ADD_FAILURE();
    } catch (const Json::exception& e) {
        EXPECT_EQ(JsonErrorReason(e), "not valid JSON (byte 4)");
    }
}

}  // namespace
}  // namespace clearlot
