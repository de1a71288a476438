#include "platform/PosixEncoderRunner.h"

#include <atomic>

namespace {

// What a queued hand-off needs; it outlives the run for as long as tasks hold it.
struct HandOffTarget {
    explicit HandOffTarget(IEncoderRunner::OutputCallback callback)
        : Callback(std::move(callback)) {}
    const IEncoderRunner::OutputCallback Callback;
    std::atomic<bool> Alive{true};
    std::atomic<int> OnTheirWay{0};  // pieces posted and not yet served
};

class PosixEncoderRun : public IEncoderRun {
public:
    PosixEncoderRun(const std::string& commandLine, std::shared_ptr<HandOffTarget> target,
                    std::shared_ptr<IPoster> poster, const EncoderPrograms& programs,
                    AdvanceSystemTiming timing, std::shared_ptr<TEncoderSessions> sessions,
                    int parentDeathSignal)
        : target_(target),
          system_(
              commandLine,
              [weak = std::weak_ptr<HandOffTarget>(target), poster](const std::string& piece) {
                  // Counted before the run can count as finished (the worker posts, then ends).
                  if (const auto strong = weak.lock()) strong->OnTheirWay.fetch_add(1);
                  poster->Post([weak, piece] {
                      const auto strong = weak.lock();
                      if (!strong) return;
                      strong->OnTheirWay.fetch_sub(1);
                      if (strong->Alive.load() && strong->Callback) {
                          strong->Callback(piece);
                      }
                  });
              },
              programs, timing, std::move(sessions), parentDeathSignal) {
        system_.Resume();
    }

    ~PosixEncoderRun() override {
        // From here on nothing reaches the callback; the worker finishes its loop once the
        // child is gone, without the pauses it would make for the display.
        target_->Alive.store(false);
    }

    bool Finished() const override { return system_.Finished(); }
    bool OutputDelivered() const override { return target_->OnTheirWay.load() == 0; }
    int ExitCode() const override { return system_.ExitCode(); }

private:
    std::shared_ptr<HandOffTarget> target_;
    TAdvanceSystem system_;
};

}  // namespace

PosixEncoderRunner::PosixEncoderRunner(std::shared_ptr<IPoster> poster, EncoderPrograms programs,
                                       AdvanceSystemTiming timing)
    : poster_(std::move(poster)), programs_(std::move(programs)), timing_(timing) {}

std::unique_ptr<IEncoderRun> PosixEncoderRunner::Start(const std::string& commandLine,
                                                       OutputCallback onOutput) {
    auto target = std::make_shared<HandOffTarget>(std::move(onOutput));
    return std::make_unique<PosixEncoderRun>(commandLine, std::move(target), poster_,
                                             programs_, timing_, sessions_, parentDeathSignal_);
}
