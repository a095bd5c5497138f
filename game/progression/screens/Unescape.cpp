/*
 * Decodes backslash escapes in a single pass over the bytes, copying everything else unchanged.
 * The main loop picks a case by the character after the backslash; numeric escapes are read as
 * code points and encoded as UTF-8 by a shared helper. A bad sequence ends the whole call with an
 * exception, so no partial result is returned.
 */
#include "game/progression/screens/Unescape.h"

#include <cstdint>

#include "engine/core/Errors.h"

namespace {

// Being marked noreturn lets callers use the values they have just checked without an else branch.
[[noreturn]] void Fail(std::string_view text, std::size_t position, const std::string& problem) {
    throw Engine::FormatError(problem + " at position " + std::to_string(position) + " in \"" +
                              std::string(text) + "\"");
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Returns -1 for a character that is no hexadecimal digit, which ReadHex treats like the end of
// the text.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The lead byte holds the top bits and each following byte six more: 0xE9 becomes C3 A9, and
// 0x20AC becomes E2 82 AC. Nothing is validated here, so callers must rule out surrogates first.
void AppendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Reads `digits` hexadecimal digits at `pos`; the escape started at `start`.
std::uint32_t ReadHex(std::string_view text, std::size_t& pos, int digits, std::size_t start,
                      std::string_view escape) {
    std::uint32_t value = 0;
    for (int i = 0; i < digits; ++i) {
        // The bounds test comes first, so an escape cut off by the end of the text fails like one
        // with a wrong digit.
        int digit = pos < text.size() ? HexValue(text[pos]) : -1;
        if (digit < 0)
            Fail(text, start,
                 "Too few hexadecimal digits in \\" + std::string(escape) + " (expected " +
                     std::to_string(digits) + ")");
        value = value * 16 + static_cast<std::uint32_t>(digit);
        ++pos;
    }
    return value;
}

}  // namespace

std::string Unescape(std::string_view text) {
    std::string out;
    // No escape yields more bytes than it takes up, so this one reservation is enough.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char c = text[pos];
        // Looking at single bytes is sound in UTF-8, because every byte of a multi-byte character
        // is 0x80 or above and cannot equal a backslash.
        if (c != '\\') {
            out += c;
            ++pos;
            continue;
        }
        // Keeps the position of the backslash for error messages while pos moves on.
        std::size_t start = pos++;
        if (pos == text.size()) Fail(text, start, "Backslash at the end of the text");
        char e = text[pos++];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            case 'f':
                out += '\f';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'e':
                out += '\x1B';
                break;
            case 'x':
                // The digits name a code point, not a raw byte: \xE9 appends two bytes.
                AppendUtf8(out, ReadHex(text, pos, 2, start, "x"));
                break;
            case 'u': {
                std::uint32_t unit = ReadHex(text, pos, 4, start, "u");
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    Fail(text, start, "Low surrogate without a high one in \\u");
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // UTF-8 has no form for half a pair: it must be followed by its low half.
                    std::uint32_t low = 0;
                    if (pos + 1 < text.size() && text[pos] == '\\' && text[pos + 1] == 'u') {
                        std::size_t lowStart = pos;
                        pos += 2;
                        low = ReadHex(text, pos, 4, lowStart, "u");
                    }
                    if (low < 0xDC00 || low > 0xDFFF)
                        Fail(text, start, "High surrogate without a low one in \\u");
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600. The largest pair gives 0x10FFFF, the last code point.
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, unit);
                break;
            }
            case 'c': {
                if (pos == text.size()) Fail(text, start, "Missing control character after \\c");
                char letter = text[pos++];
                // Upper-casing makes \cj and \cJ the same.
                if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
                if (letter < '@' || letter > '_')
                    Fail(text, start,
                         "Unrecognized control character in \\c" + std::string(1, text[pos - 1]));
                // The range from @ to _ maps to 0 to 31; J is 0x4A, so it gives 10.
                out += static_cast<char>(letter - '@');
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    std::uint32_t value = static_cast<std::uint32_t>(e - '0');
                    // Stops after three digits in all: \1234 is octal 123, the letter S, followed
                    // by a plain 4. The mask turns \400, which is 256, into 0.
                    for (int i = 1; i < 3 && pos < text.size() && text[pos] >= '0' && text[pos] <= '7'; ++i)
                        value = value * 8 + static_cast<std::uint32_t>(text[pos++] - '0');
                    AppendUtf8(out, value & 0xFF);
                } else if (IsAsciiLetter(e) || e == '8' || e == '9' || e == '_') {
                    Fail(text, start, "Unrecognized escape sequence \\" + std::string(1, e));
                } else {
                    // Punctuation, blanks and the bytes of non-ASCII characters stand for themselves.
                    out += e;
                }
        }
    }
    return out;
}
