// How long the GUI thread stalls while the window adds files and while it converts, and how much
// memory the program holds with a long list. Run by hand:
//   window_bench [FILES]
// It adds FILES (default 200) generated clips through the open dialog and the busy window, then
// converts three of them, then converts one row to MP3 through a stand-in encoder whose output is
// 1 GB (a real 2 s MP3 and a hole of zeros after it, which the output check must not read on the
// GUI thread), and prints the longest gap between ticks of a 1 ms timer in each phase
// (the longest time the event loop could not serve anything) with the GUI thread's CPU time in
// that gap, then the resident memory of a fresh
// program with 100 rows. Last, 20 of the clips converted by the window at "Rows at once: 2" and by
// kestrava-batch with its default jobs, side by side, ROUNDS (default 2) times in turn: the
// median of each and their ratio. The window runs on Qt's offscreen platform unless a display is
// set.
//   window_bench [FILES [ROUNDS]]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "TestProgramFolder.h"
#include "app/Application.h"
#include "app/BitmapButton.h"
#include "app/FrmMainForm.h"
#include "app/FrmOption.h"
#include "conversion/BatchConversion.h"
#include "fakes/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The longest gap between two ticks of a 1 ms timer while it runs, and how much of that gap the
// GUI thread spent on the CPU: near the whole gap means work on the thread, far less means it
// waited (blocked, or its core was busy elsewhere).
class StallMeter {
public:
    struct Stall {
        double wallMs = 0;
        double cpuMs = 0;
    };

    StallMeter() {
        timer_.setInterval(1);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const double cpu = ThreadCpuMs();
            const double wall = static_cast<double>(now - last_) / 1e6;
            if (wall > longest_.wallMs) longest_ = {wall, cpu - lastCpu_};
            last_ = now;
            lastCpu_ = cpu;
        });
    }
    void Start() {
        longest_ = {};
        clock_.start();
        last_ = 0;
        lastCpu_ = ThreadCpuMs();
        timer_.start();
    }
    Stall Stop() {
        timer_.stop();
        return longest_;
    }

private:
    static double ThreadCpuMs() {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double lastCpu_ = 0;
    Stall longest_;
};

bool ServeUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

void Make(const std::string& path) {
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=duration=2:size=160x120:rate=25 -f lavfi "
        "-i sine=duration=2 -pix_fmt yuv420p -c:v mpeg4 -c:a aac '" + path + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "cannot make %s\n", path.c_str());
        std::exit(1);
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The window converts `names` at "Rows at once: 2"; the seconds from Convert to the batch's end
// (the adding is not timed).
double WindowRowsAtOnce(const std::vector<std::string>& names, const fs::path& out, int& outputs) {
    TestProgramFolder folder;
    TestProgram test(folder, "", folder.InstallEncoders());
    if (!test.Start()) std::exit(1);
    TFrmMainForm& main = test.Main();
    main.edtOutputFolder->setText(QString::fromStdString(out.string()));
    main.AddFiles(names);
    test.Options().SetRowsAtOnce(2);
    QElapsedTimer clock;
    clock.start();
    main.btnConvert->click();
    ServeUntil([&] { return !test.program->Objects()->rowsBatch.Running(); }, 600000);
    const double seconds = clock.elapsed() / 1000.0;
    outputs = 0;
    for (const auto& entry : fs::directory_iterator(out)) outputs += entry.is_regular_file();
    if (!test.boxes.Shown.empty()) std::fprintf(stderr, "window: %s\n", test.boxes.Shown.back().text.c_str());
    return seconds;
}

// kestrava-batch with its default jobs on the same list, from the same program folder's encoders.
double BatchCommandDefault(const std::vector<std::string>& names, const fs::path& out, const fs::path& list) {
    {
        std::ofstream file(list);
        for (const std::string& name : names) file << name << "\n";
    }
    const std::string command = Quoted(std::string(KESTRAVA_TEST_PROGRAM_DIR) + "/kestrava-batch") +
                                " --quiet --type mp4 --out " + Quoted(out.string()) + " --list " + Quoted(list.string());
    QElapsedTimer clock;
    clock.start();
    const int status = std::system(command.c_str());
    if (status != 0) std::fprintf(stderr, "kestrava-batch ended with %d\n", status);
    return clock.elapsed() / 1000.0;
}

void MakeMp3(const std::string& path) {
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=2 -c:a libmp3lame '" + path + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "cannot make %s\n", path.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::max(20, std::atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    if (std::getenv("DISPLAY") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    char name[] = "window_bench";
    char* qtArgv[] = {name, nullptr};
    QApplication application(qtArgc, qtArgv);
    SetUpApplication(application);

    TempFolder clips;
    const std::string first = clips / "clip 0.mp4";
    Make(first);
    std::vector<std::string> names{first};
    for (int i = 1; i < files; ++i) {
        names.push_back(clips / ("clip " + std::to_string(i) + ".mp4"));
        fs::copy_file(first, names.back());
    }
    TempFolder out;
    StallMeter meter;

    StallMeter::Stall addStall, convertStall, largeStall;
    double addSeconds = 0, convertSeconds = 0, largeSeconds = 0;
    std::uintmax_t largeBytes = 0;
    std::string largeVerdict = "(none: it passed)";
    {
        TestProgramFolder folder;
        const TPathNaming naming = folder.InstallEncoders();
        TestProgram test(folder, "", naming);
        if (!test.Start()) return 1;
        TFrmMainForm& main = test.Main();
        main.edtOutputFolder->setText(QString::fromStdString(out.Path().string()));

        test.openDialog.Answers.push_back(names);
        QElapsedTimer clock;
        meter.Start();
        clock.start();
        // The open path: dialog, busy window, every file read; the click returns when done.
        QTimer::singleShot(0, [&] { main.btnOpenFile->click(); });
        ServeUntil([&] { return main.dxTreeSourceFileInfo().RowCount() == files; }, 600000);
        addSeconds = clock.elapsed() / 1000.0;
        addStall = meter.Stop();

        for (int row = 3; row < files; ++row)
            main.dxTreeSourceFileInfo().SetCell(row, colCheckStatus, kUnchecked);
        meter.Start();
        clock.start();
        main.btnConvert->click();
        ServeUntil([&] { return !test.program->Objects()->batch.Running(); }, 600000);
        convertSeconds = clock.elapsed() / 1000.0;
        convertStall = meter.Stop();

        // One row to MP3 whose output is 1 GB: the stand-in encoder writes it at once.
        const std::string mp3 = clips / "real.mp3";
        MakeMp3(mp3);
        const std::string standIn = folder.File(naming.FavcName);
        std::ofstream(standIn, std::ios::trunc)
            << "#!/bin/sh\nfor last; do :; done\ncp '" << mp3 << "' \"$last\" && truncate -s 1G \"$last\"\n"
            << "echo 'frame=1 q=2.0 size=1kB time=2.00 bitrate=1'\n";
        fs::permissions(standIn, fs::perms::owner_all);
        for (int row = 0; row < files; ++row)
            main.dxTreeSourceFileInfo().SetCell(row, colCheckStatus, row == 0 ? kChecked : kUnchecked);
        UserPicks(*main.cbbOutputFiletype, 4);
        const std::size_t boxesBefore = test.boxes.Shown.size();
        meter.Start();
        clock.start();
        main.btnConvert->click();
        ServeUntil([&] { return !test.program->Objects()->batch.Running(); }, 600000);
        largeSeconds = clock.elapsed() / 1000.0;
        largeStall = meter.Stop();
        for (const auto& entry : fs::directory_iterator(out.Path()))
            if (entry.path().extension() == ".mp3") largeBytes = std::max(largeBytes, entry.file_size());
        if (test.boxes.Shown.size() > boxesBefore) largeVerdict = test.boxes.Shown.back().text;
        for (const auto& entry : fs::directory_iterator(out.Path()))
            if (entry.path().extension() == ".mp3") fs::remove(entry.path());
    }
    int outputs = 0;
    for (const auto& entry : fs::directory_iterator(out.Path())) outputs += entry.is_regular_file();

    long before = 0, after = 0;
    {
        TestProgramFolder folder;
        TestProgram test(folder);
        if (!test.Start()) return 1;
        ServeUntil([] { return false; }, 500);
        before = ResidentKb();
        test.Main().AddFiles(std::vector<std::string>(names.begin(), names.begin() + std::min(files, 100)));
        ServeUntil([] { return false; }, 500);
        after = ResidentKb();
    }

    // 20 rows at once against the batch command, in turn.
    std::vector<double> windowRuns, commandRuns;
    int windowOutputs = 0;
    const std::vector<std::string> twenty(names.begin(), names.begin() + 20);
    for (int round = 0; round < rounds; ++round) {
        TempFolder windowOut, commandOut, listFolder;
        windowRuns.push_back(WindowRowsAtOnce(twenty, windowOut.Path(), windowOutputs));
        commandRuns.push_back(BatchCommandDefault(twenty, commandOut.Path(), listFolder / "list.txt"));
    }
    const double windowMedian = Median(windowRuns), commandMedian = Median(commandRuns);

    std::printf("files added            %d in %.1f s\n", files, addSeconds);
    std::printf("longest stall, adding  %.1f ms, %.1f ms of it on the CPU (goal <= 50 ms)\n",
                addStall.wallMs, addStall.cpuMs);
    std::printf("3 rows converted in    %.1f s, %d output files\n", convertSeconds, outputs);
    std::printf("longest stall, convert %.1f ms, %.1f ms of it on the CPU (goal <= 50 ms)\n",
                convertStall.wallMs, convertStall.cpuMs);
    std::printf("1 GB output checked in %.1f s, output %.2f GB, report: %s\n", largeSeconds,
                static_cast<double>(largeBytes) / (1 << 30), largeVerdict.c_str());
    std::printf("longest stall, 1 GB    %.1f ms, %.1f ms of it on the CPU (goal <= 50 ms)\n",
                largeStall.wallMs, largeStall.cpuMs);
    std::printf("resident, empty list   %.1f MB\n", before / 1024.0);
    std::printf("resident, %d rows     %.1f MB (goal <= 150 MB)\n", std::min(files, 100), after / 1024.0);
    std::printf("20 rows, rows at once 2 in the window %.2f s (%d outputs); kestrava-batch default jobs %.2f s;\n"
                "  ratio %.2f (goal <= 1.2), median of %d rounds in turn\n",
                windowMedian, windowOutputs, commandMedian, commandMedian > 0 ? windowMedian / commandMedian : 0.0,
                rounds);
    return 0;
}
