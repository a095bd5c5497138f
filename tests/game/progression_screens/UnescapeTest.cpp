/*
 * Checks the decoder that turns backslash sequences into the characters they stand for, written as
 * UTF-8. One table pairs inputs with the exact bytes expected, a second pairs malformed inputs
 * with a word the error message must contain, and a last test pins the reported position. Most
 * inputs with a backslash are raw literals, so that it reaches Unescape as typed, while the
 * expected strings use the escapes of C++ itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/Errors.h"
#include "game/progression/screens/Unescape.h"

namespace {

// The text can be a view because string literals live as long as the program. The expected value
// owns its bytes, since Bytes returns a temporary.
struct Case {
    std::string_view text;
    std::string expected;
};

// Literals built with a size, so that an embedded NUL stays part of the expectation.
std::string Bytes(const char* bytes, std::size_t size) {
    // Without the size, the constructor would stop at the first NUL, and the expectation for \0
    // would be an empty string.
    return std::string(bytes, size);
}

class UnescapeTable : public ::testing::TestWithParam<Case> {};

TEST_P(UnescapeTable, GivesTheCharacterEachSequenceStandsFor) {
    EXPECT_EQ(Unescape(GetParam().text), GetParam().expected) << GetParam().text;
}

// Some values worked out: \cJ is the letter's code less 64, so J (74) gives 10, a newline, and @
// (64) gives NUL. \12x is octal 12, again 10, and stops at the x. The pair D83D DE00 is 0x10000 +
// 0x3D * 0x400 + 0x200, which is U+1F600, four bytes in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Sequences, UnescapeTable,
    ::testing::Values(Case{"plain text", "plain text"}, Case{"", ""},
                      Case{R"(Well done!\nNext one.)", "Well done!\nNext one."}, Case{R"(\r)", "\r"},
                      Case{R"(\t)", "\t"}, Case{R"(\v)", "\v"}, Case{R"(\f)", "\f"}, Case{R"(\a)", "\a"},
                      Case{R"(\b)", "\b"}, Case{R"(\e)", "\x1B"}, Case{R"(\x41\x7a)", "Az"},
                      Case{R"(\x4142)", "A42"},     // exactly two digits
                      Case{R"(\xE9)", "\xC3\xA9"},  // U+00E9 in UTF-8
                      Case{R"(\u0041)", "A"}, Case{R"(\u20AC)", "\xE2\x82\xAC"},
                      Case{R"(\uD83D\uDE00)", "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
                      Case{R"(\101)", "A"}, Case{R"(\0)", Bytes("\0", 1)}, Case{R"(\12x)", "\nx"},
                      Case{R"(\1017)", "A7"},       // at most three octal digits
                      Case{R"(\777)", "\xC3\xBF"},  // 0777 keeps its low eight bits: U+00FF
                      Case{R"(\cJ)", "\n"}, Case{R"(\cj)", "\n"}, Case{R"(\c@)", Bytes("\0", 1)},
                      Case{R"(\\)", "\\"}, Case{R"(\")", "\""}, Case{R"(\.\ \[)", ". ["},
                      Case{"\\\xC3\xA9", "\xC3\xA9"},  // a character beyond ASCII stands for itself
                      Case{R"(a\nb\tc)", "a\nb\tc"}));

struct Bad {
    std::string_view text;
    std::string_view mentions;  // a part of the message that says what is wrong
};

class UnescapeErrors : public ::testing::TestWithParam<Bad> {};

TEST_P(UnescapeErrors, RaiseAFormatErrorSayingWhatAndWhere) {
    try {
        Unescape(GetParam().text);
        // FAIL records the failure and returns from the test, so the handler below deals with the
        // error of Unescape alone.
        FAIL() << "no error for " << GetParam().text;
    } catch (const Engine::FormatError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find(GetParam().mentions), std::string::npos) << message;
        EXPECT_NE(message.find("position"), std::string::npos) << message;
    }
}

// The groups are: characters with no meaning after a backslash (8 and 9 are not octal digits), a
// backslash that ends the text, too few or wrong hexadecimal digits, \c without a usable
// character, and half a surrogate pair: a high half alone, a high half before something else, and
// a low half alone.
INSTANTIATE_TEST_SUITE_P(Errors, UnescapeErrors,
                         ::testing::Values(Bad{R"(\q)", R"(\q)"}, Bad{R"(ok \d)", R"(\d)"},
                                           Bad{R"(\8)", R"(\8)"}, Bad{R"(\9)", R"(\9)"},
                                           Bad{R"(\_)", R"(\_)"}, Bad{"ends with \\", "end"},
                                           Bad{R"(\x4)", "hexadecimal"}, Bad{R"(\xG1)", "hexadecimal"},
                                           Bad{R"(\u12)", "hexadecimal"}, Bad{R"(\u12G4)", "hexadecimal"},
                                           Bad{R"(\c)", "control"}, Bad{R"(\c1)", "control"},
                                           Bad{R"(\uD83D)", "surrogate"}, Bad{R"(\uD83Dx)", "surrogate"},
                                           Bad{R"(\uDE00)", "surrogate"}));

TEST(Unescape, NamesTheBytePositionOfTheBadSequence) {
    try {
        // The letters abc take bytes 0 to 2, so the position counts from zero and names the
        // backslash, not the q after it.
        Unescape(R"(abc\q)");
        FAIL();
    } catch (const Engine::FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("position 3"), std::string::npos) << e.what();
    }
}

}  // namespace
