// The fast JSON reader must give the very document, number kinds included,
// and the very error, that nlohmann's own reader gives for the same text.
#include <gtest/gtest.h>

#include <cmath>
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
        "{}", "[]", "null", "true", "0", "-0", "-0.0", "0.0", "7", "-7", "1.5", "1e2", "1E-2", "-1.25e+3",
        "4294967295", "4294967296", "-2147483648", "-2147483649",
        "9223372036854775807", "9223372036854775808", "18446744073709551615", "18446744073709551616",
        "-9223372036854775808", "-9223372036854775809", "123456789012345678901234567890",
        "0.1", "0.800000011920929", "2.2250738585072014e-308", "4.9e-324", "1.7976931348623157e308",
        "0.30000000000000004", "3.141592653589793238462643383279",
        R"("plain")", R"("tab\tquote\"slash\/back\\")", R"("\u00e9\u4e2d\ud83d\ude00")", "\"caf\xc3\xa9\"",
        R"({"a": 1, "b": [true, false, null, {"c": "d"}], "e": {"f": {"g": [[], [1, [2, [3]]]]}}})",
        R"({"same": 1, "same": 2})", R"({"": 0})", " \t\r\n [1 , 2]\n ",
    };
    for (const char* text : texts) ExpectSameDocument(ParseJsonText(text), Json::parse(text), text);
}

TEST(JsonTextTest, GivesTheGeneralReadersErrorForBadText) {
    const std::string texts[] = {
        "", "{", "[1,]", "{\"a\":1,}", "{'a':1}", "[1 2]", "01", "1.", ".5", "+1", "-", "1e", "NaN", "Infinity",
        "tru", "\"open", "\"bad \\x escape\"", "\"\\ud800\"", "\"\\udc00\"", "\"tab\there\"", "\"\xff\"",
        "\"\xc3\"", "{} {}", "[1] x", "// comment\n{}", std::string("[\"a\0b\"]", 7), "1e400", "-1e400",
        "[\"\\udc00\\ud800\"]", "[\"\\uD83D\\uDE00\\uDFFF\"]",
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

}  // namespace
}  // namespace clearlot
