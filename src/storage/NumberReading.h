#pragma once

#include <string>

// The numbers of option values, profiles, time codes and status texts, read as the program's
// error handling expects: a text that is no number throws ConvertError. The readers
// themselves are the text helpers' (text/NumberText.h).

// Lenient number reader: keeps digits and the first ".", "+" and "-", drops everything else,
// keeps a sign only in front. "-", "+" and "" give 0. Throws ConvertError when the kept text is
// still no number (a lone ".", "+.").
double TextToNumber(const std::string& text);

// A decimal integer with an optional sign and nothing else. Throws ConvertError
// "'<text>' is not a valid integer value".
int StrToIntStrict(const std::string& text);
