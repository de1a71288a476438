// The preview player over the real libmpv graph, as the main window runs it: the posted tasks
// are served whenever the window would let its messages run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "fakes/MemorySourceList.h"
#include "media/PreviewPlayer.h"
#include "platform/MpvMediaGraph.h"
#include "fakes/MediaCache.h"
#include "platform/TestFolder.h"
#include "platform/TestPosters.h"
#include "storage/MessagePump.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ServingPump : public IMessagePump {
public:
    explicit ServingPump(QueuePoster& gui) : gui_(gui) {}
    // Draining here is what the window's own message loop would do when the player asks it to run
    // messages.
    void ProcessMessages() override { gui_.Drain(); }

private:
    QueuePoster& gui_;
};

class RecordingView : public IPreviewView {
public:
    // Starts as an empty window shows itself: logo on, clock at zero.
    bool logo = true;
    std::string clock = "00:00:00";
    void ShowLogo(bool shown) override { logo = shown; }
    void SetClockText(const std::string& text) override { clock = text; }
    void ResetTrackBar() override {}
};

class FixedClock : public ILogClock {
public:
    // Fixed text makes the log lines predictable, so the tests can compare whole lines.
    std::string ShortDate() const override { return "d"; }
    std::string LongTime() const override { return "t"; }
};

class PlatformMpvPreviewPlayer : public ::testing::Test {
protected:
    TestFolder folder{"kestrava-preview"};
    QueuePoster gui;
    ServingPump pump{gui};
    MpvGraphOptions options = [] {
        MpvGraphOptions o;
        o.audioOutput = "null";
        return o;
    }();
    MpvMediaGraph graph{gui, options};
    RecordingView view;
    FixedClock clock;
    // Writes log.txt in the test folder, which Log reads back.
    TAppFunc appFunc{folder.Path().string(), DefaultFileSystem(), clock};
    // Declared last, so it is built after, and destroyed before, the graph, view, appFunc and pump
    // it is given.
    TPreviewPlayer player{graph, view, appFunc, pump};

    // Made once per build (fakes/MediaCache.h), copied in under its name.
    fs::path MakeClip(const std::string& name) {
        // A three-second 160x120 clip with a tone, short enough that playing it out stays inside
        // TickUntil's ten seconds.
        return media_cache::CopyTo(media_cache::Ffmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=3 "
                                                       "-f lavfi -i sine=duration=3 -c:v mpeg4 -c:a aac -shortest",
                                                       fs::path(name).extension().string()),
                                   folder.Path() / name);
    }

    // Ticks the clock every 100 ms (the window: every second) until `done`.
    bool TickUntil(const std::function<bool()>& done, std::chrono::seconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // done is checked before every tick, so a condition already true returns at once without
        // ticking.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            gui.Drain();
            // The timer handler updates the clock text and is where the player notices the end of
            // the file.
            player.dstrckbrMainformTimer();
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    std::string Log() const {
        std::ifstream in(folder.Path() / "log.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(PlatformMpvPreviewPlayer, PlaysSeeksAndUnloadsItselfAtTheEnd) {
    const fs::path clip = MakeClip("clip.mkv");
    player.OpenAndPlayVideo(clip.string());
    ASSERT_EQ(player.PreviewFile(), clip.string());
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(view.logo);
    EXPECT_TRUE(TickUntil([&] { return view.clock == "00:00:01"; }));

    player.btnPauseClick();
    player.SetPlayPosition(2000);
    // One tick while paused is enough for the clock to show the new position, 2000 ms as 00:00:02.
    player.dstrckbrMainformTimer();
    EXPECT_EQ(view.clock, "00:00:02");

    MemorySourceList list;
    list.AddFile(clip.string(), "00:00:03", "00:00:00", "", true);
    // The list holds the same file, so Play carries on with the loaded clip rather than opening
    // another.
    player.btnPlayClick(list);  // resumes the loaded file
    EXPECT_TRUE(player.IsPlaying());
    // The player unloads itself at the end, which leaves PreviewFile empty, the graph inactive,
    // the logo back and the clock at zero.
    EXPECT_TRUE(TickUntil([&] { return player.PreviewFile().empty(); }));
    EXPECT_FALSE(graph.Active());
    EXPECT_TRUE(view.logo);
    EXPECT_EQ(view.clock, "00:00:00");
    // A clip that plays through without trouble leaves no log line.
    EXPECT_EQ(Log(), "");
}

TEST_F(PlatformMpvPreviewPlayer, ADeletedFileIsLoggedAndShowsNothing) {
    const fs::path clip = MakeClip("gone.mkv");
    fs::remove(clip);
    // Opening a file that no longer exists logs one error line and leaves the player as if nothing
    // had been opened.
    player.OpenAndPlayVideo(clip.string());
    EXPECT_EQ(Log(), "Dunmarrow d t|Playing Video error.\r\n");
    EXPECT_EQ(player.PreviewFile(), "");
    EXPECT_FALSE(graph.Active());
    EXPECT_TRUE(view.logo);
}

}  // namespace
