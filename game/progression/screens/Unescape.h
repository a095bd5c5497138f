// Unescape: turns the backslash sequences of an authored text into the characters they stand
// for, so that texts written on one line in content can hold line breaks and other controls.
//
//   \n \r \t \v \f        line feed, carriage return, tab, vertical tab, form feed
//   \a \b \e              bell, backspace, escape
//   \xHH                  the character with exactly two hexadecimal digits
//   \uHHHH                the character with exactly four hexadecimal digits (a high and a low
//                         surrogate written one after the other make one character)
//   \0 to \377            up to three octal digits; values above 255 keep their low eight bits
//   \cX                   the control character of X (@, a letter, [ \ ] ^ or _): \cJ is line feed
//   \ and anything else   that character itself, when it is not an ASCII letter, digit or
//                         underscore (characters beyond ASCII always stand for themselves)
//
// Text and result are UTF-8. A backslash before any other letter, before 8, 9 or an underscore,
// a backslash at the very end, too few hexadecimal digits, \c without a control letter and a lone
// surrogate are errors: Engine::FormatError naming the sequence and its byte position.
#pragma once

#include <string>
#include <string_view>

std::string Unescape(std::string_view text);
