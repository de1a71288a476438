#pragma once

// Error reporting and ownership for libav objects: every libav call goes through Check (or an
// explicit test), and every object is held by a unique_ptr so that each path frees it.

#include "av/AvHandles.h"
#include "av/FfmpegCompat.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace kestrava::encoder {

// A failure the run cannot go on from; what() is the plain-words message for the user.
class EncoderError : public std::runtime_error {
public:
    explicit EncoderError(const std::string& message) : std::runtime_error(message) {}
};

// av_strerror's text for a libav error code.
std::string AvErrorText(int error);

// Throws EncoderError("<what>: <libav's text>") when result < 0; returns result otherwise.
int Check(int result, const std::string& what);

// A decoder's error that costs only the packet it came with: damaged data, reported by each
// decoder in its own words (AVERROR_INVALIDDATA, EPERM, the AC-3 and ADTS header parsers' own
// codes). Running out of memory is no damage: the stream cannot go on.
bool IsDamagedPacket(int decoderError);

// An error of reading the file itself (the device or the system failed it), as opposed to data
// the demuxer cannot make sense of: the run cannot go on.
bool IsReadFailure(int readError);

template <typename T>
T* CheckAlloc(T* pointer, const std::string& what) {
    if (!pointer)
        throw EncoderError(what + ": out of memory");
    return pointer;
}

av::FramePtr MakeFrame();
av::PacketPtr MakePacket();

// An output context with its file: the destructor closes the file if still open and frees the
// context. Writing the trailer is the owner's job.
class OutputContext {
public:
    OutputContext() = default;
    OutputContext(const OutputContext&) = delete;
    OutputContext& operator=(const OutputContext&) = delete;
    ~OutputContext();

    // Allocates the context for the named muxer writing to url.
    void Allocate(const AVOutputFormat* format, const std::string& url);
    void OpenFile();
    void CloseFile();
    AVFormatContext* get() const { return context_; }
    AVFormatContext* operator->() const { return context_; }

private:
    AVFormatContext* context_ = nullptr;
};

}  // namespace kestrava::encoder
