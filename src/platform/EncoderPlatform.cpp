/*
 * Wires a runner to the table of this user's processes, narrowed to the runner's own sessions, and
 * to a stopper over that table, and kills the narrowed table's processes outright.
 */
#include "platform/EncoderPlatform.h"

#include <csignal>

// Members are built in declaration order, so the runner's sessions and `all` exist before `table`
// takes them, and `table` exists before `sys` and `stopper` are built on it.
TEncoderPlatform::TEncoderPlatform(std::shared_ptr<IPoster> poster, IScheduler& scheduler,
                                   const std::string& programFolder, const TPathNaming& naming,
                                   const TAppFunc& appFunc, AdvanceSystemTiming runnerTiming)
    : runner(std::move(poster), EncoderPrograms{programFolder, {naming.FavcName, naming.RavcName}},
             runnerTiming),
      table(all, runner.Sessions()),
      sys(table),
      stopper(sys, appFunc, scheduler, naming) {}

int TEncoderPlatform::KillAllNow() {
    int signalled = 0;
    for (const IProcessTable::Entry& entry : table.Snapshot()) {
        // Pids outside 1 to INT_MAX are skipped, so kill never gets 0 or a negative pid, which
        // would signal a whole process group.
        if (!IsSignallablePid(entry.Pid)) continue;
        if (::kill(static_cast<pid_t>(entry.Pid), SIGKILL) == 0) ++signalled;
    }
    return signalled;
}
