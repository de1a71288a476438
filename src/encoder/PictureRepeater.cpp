#include "encoder/PictureRepeater.h"

namespace kestrava::encoder {
namespace {

bool SamePicture(const AVFrame* a, const AVFrame* b) {
    return a->buf[0] && b->buf[0] && a->buf[0]->buffer == b->buf[0]->buffer;
}

}  // namespace

void PictureRepeater::Push(AVFrame* picture, const FilterGraph::Sink& sink) {
    // The reference held in source_ keeps the decoder from reusing the buffer for another picture
    // meanwhile, so the same buffer means the same picture.
    if (filtered_->buf[0] && SamePicture(picture, source_.get())) {
        av::FramePtr again = MakeFrame();
        Check(av_frame_ref(again.get(), filtered_.get()), "the video filter failed");
        again->pts = picture->pts;
        sink(again.get());
        return;
    }
    av_frame_unref(source_.get());
    av_frame_unref(filtered_.get());
    if (picture->buf[0])
        Check(av_frame_ref(source_.get(), picture), "the video filter failed");
    int outputs = 0;
    filter_.Push(picture, [&](AVFrame* out) {
        if (++outputs == 1)
            Check(av_frame_ref(filtered_.get(), out), "the video filter failed");
        else
            av_frame_unref(filtered_.get());
        sink(out);
    });
    if (outputs != 1)
        av_frame_unref(filtered_.get());
}

}  // namespace kestrava::encoder
