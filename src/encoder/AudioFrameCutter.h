#pragma once

// The last step of the audio filter: cuts the filtered samples into the encoder's frames (for an
// encoder that takes a fixed frame size) and times them by counting from the first, so that the
// frames follow on without gap or overlap even where the filter graph before it was rebuilt for
// a change of the source's format. Only the very last frame may be short.

#include "encoder/AvSupport.h"

#include <functional>

namespace kestrava::encoder {

class AudioFrameCutter {
public:
    using Sink = std::function<void(AVFrame*)>;

    // Frames come in the encoder's sample format, layout and rate.
    explicit AudioFrameCutter(const AVCodecContext* encoder);
    ~AudioFrameCutter();
    AudioFrameCutter(const AudioFrameCutter&) = delete;
    AudioFrameCutter& operator=(const AudioFrameCutter&) = delete;

    // One filtered frame, pts in the encoder's time base (only the first one's is used).
    void Add(AVFrame* frame, const Sink& sink);
    // What is left, as a last, short frame.
    void Finish(const Sink& sink);

private:
    void Emit(int samples, const Sink& sink);

    const AVCodecContext* encoder_;
    int frameSize_ = 0;  // 0: the encoder takes frames of any size, which pass as they come
    AVAudioFifo* fifo_ = nullptr;
    int64_t nextPts_ = AV_NOPTS_VALUE;
};

}  // namespace kestrava::encoder
