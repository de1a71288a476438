/*
 * Thin forwarders that give the encoder the text library's trimming and ASCII lower-casing.
 */
#include "encoder/PlainText.h"

#include "text/AsciiCase.h"
#include "text/TrimBlanks.h"

namespace kestrava::encoder {

std::string Trim(const std::string& s) { return TrimBlanks(s); }

std::string Lower(std::string s) { return LowerAscii(s); }

}  // namespace kestrava::encoder
