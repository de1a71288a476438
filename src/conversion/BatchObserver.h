#pragma once

// What a batch tells those who follow it: the time-left display, the sleep lock, the word when
// done. All on the GUI thread, from inside the batch's steps.
class IBatchObserver {
public:
    virtual ~IBatchObserver() = default;
    // The checked rows are counted and the first one is about to start.
    virtual void BatchStarted() {}
    // A row's dialog is shown; its encoder starts after the start wait.
    virtual void RowStarted() {}
    virtual void EncoderStarted() {}
    // The row just started is not converted: its output exists and the settings skip such
    // rows ("Skip the row"). No encoder starts; RowEnded follows at once.
    virtual void RowSkipped() {}
    // A row has finished (ConvertedCount counts it), converted or not.
    virtual void RowEnded() {}
    // The batch has ended, once per BatchStarted: by itself after its last row (before the
    // failed-rows warning), or when it is stopped (at Stop or the close request, while the
    // stopped row still ends; or by an error). `converted` rows converted, `failed` did not;
    // the rows skipped (RowSkipped) are neither.
    virtual void BatchEnded(bool byItself, int converted, int failed) {
        (void)byItself, (void)converted, (void)failed;
    }
};
