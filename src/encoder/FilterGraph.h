#pragma once

// One libavfilter graph "in" -> description -> "out", for video and audio alike: frames are
// pushed in, the graph is flushed at the end, and every frame it gives is handed to a sink.

#include "encoder/AvSupport.h"

#include <functional>
#include <string>

namespace kestrava::encoder {

class FilterGraph {
public:
    using Sink = std::function<void(AVFrame*)>;

    // kind ("video" or "audio") names the graph in its error messages.
    explicit FilterGraph(std::string kind) : kind_(std::move(kind)), failed_("the " + kind_ + " filter failed") {}

    // (Re)builds the graph: a "buffer" (video) or "abuffer" (audio) source with sourceArgs, the
    // filters of description, and the matching sink.
    void Build(const std::string& sourceArgs, const std::string& description);
    bool Built() const { return graph_ != nullptr; }
    void Reset();

    // Pushes one frame (kept by the caller) and drains the graph into sink.
    void Push(AVFrame* input, const Sink& sink);
    // Ends the stream and drains what is left; nothing when the graph was never built.
    void Flush(const Sink& sink);

    AVFilterContext* sink() const { return sink_; }

private:
    void Drain(const Sink& sink);

    std::string kind_;
    std::string failed_;  // the message of a failed push or drain
    av::FilterGraphPtr graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};

}  // namespace kestrava::encoder
