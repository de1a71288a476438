/*
 * Writes status text to standard error, and decides from the options whether the status carries
 * the video fields.
 */
#include "encoder/StatusLine.h"

#include <cerrno>
#include <unistd.h>

namespace kestrava::encoder {

bool StatusWithVideo(const EncoderOptions& options) {
    return !StatusIsAudioOnly(options.firstOptionAfterInput, options.output);
}

void WriteAll(const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    // Loops over short writes and interrupted calls; a zero return or any other error drops the
    // rest of the text.
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace kestrava::encoder
