/*
 * Builds one libavfilter graph that runs from a buffer source, through a parsed filter
 * description, to a buffer sink. Once built, frames can be pushed in and each filtered frame is
 * passed to a caller's callback. Build must come before Push. Flush does nothing until a graph
 * exists. Reset clears the graph and both endpoint contexts together, because those contexts
 * belong to the graph.
 */
#include "encoder/FilterGraph.h"

namespace kestrava::encoder {

void FilterGraph::Build(const std::string& sourceArgs, const std::string& description) {
    const bool video = kind_ == "video";
    const std::string allocating = "allocating the " + kind_ + " filter";
    graph_.reset(CheckAlloc(avfilter_graph_alloc(), allocating));
    graph_->nb_threads = 1;
    Check(avfilter_graph_create_filter(&source_, avfilter_get_by_name(video ? "buffer" : "abuffer"), "in",
                                       sourceArgs.c_str(), nullptr, graph_.get()),
          "cannot set up the " + kind_ + " filter input");
    Check(avfilter_graph_create_filter(&sink_, avfilter_get_by_name(video ? "buffersink" : "abuffersink"), "out",
                                       nullptr, nullptr, graph_.get()),
          "cannot set up the " + kind_ + " filter output");

    av::FilterInOutPtr outputs(CheckAlloc(avfilter_inout_alloc(), allocating));
    av::FilterInOutPtr inputs(CheckAlloc(avfilter_inout_alloc(), allocating));
    // outputs describes the source's free pad, labelled "in", which the description's unlabelled
    // input joins; inputs describes the sink's pad, labelled "out".
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    // Ownership moves to raw pointers because the parse call rewrites them to whatever is left
    // unlinked. Both are freed before r is checked, so nothing leaks when parsing fails.
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    const int r = avfilter_graph_parse_ptr(graph_.get(), description.c_str(), &in, &out, nullptr);
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    Check(r, "cannot set up the " + kind_ + " filter");
    Check(avfilter_graph_config(graph_.get(), nullptr), "cannot set up the " + kind_ + " filter");
}

void FilterGraph::Reset() {
    graph_.reset();
    source_ = nullptr;
    sink_ = nullptr;
}

void FilterGraph::Push(AVFrame* input, const Sink& sink) {
    // With KEEP_REF the source takes its own reference, so the caller's frame stays valid and
    // still belongs to the caller.
    Check(av_buffersrc_add_frame_flags(source_, input, AV_BUFFERSRC_FLAG_KEEP_REF), failed_);
    Drain(sink);
}

void FilterGraph::Flush(const Sink& sink) {
    if (!graph_)
        return;
    // A null frame marks the end of the stream, so the drain below gets the frames the filters
    // still hold.
    Check(av_buffersrc_add_frame_flags(source_, nullptr, 0), failed_);
    Drain(sink);
}

void FilterGraph::Drain(const Sink& sink) {
    for (;;) {
        av::FramePtr out = MakeFrame();
        const int r = av_buffersink_get_frame(sink_, out.get());
        // EAGAIN means the graph needs more input, and EOF follows a flush; both end the drain
        // without an error.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return;
        Check(r, failed_);
        sink(out.get());
    }
}

}  // namespace kestrava::encoder
