/*
 * Wraps the optional-returning readers of text/NumberText.h so that a failed read throws
 * ConvertError instead.
 */
#include "storage/NumberReading.h"

#include "storage/Errors.h"
#include "text/NumberText.h"

double TextToNumber(const std::string& text) {
    const std::optional<double> value = ReadLenientNumber(text);
    if (!value)
        throw ConvertError("'" + LenientNumberText(text) + "' is not a valid floating point value");
    return *value;
}

int StrToIntStrict(const std::string& text) {
    const std::optional<int> value = ReadStrictInteger(text);
    // The message quotes the text exactly as given.
    if (!value) throw ConvertError("'" + text + "' is not a valid integer value");
    return *value;
}
