/*
 * Stops encoders by polling. Loop looks up a process by name, asks every match to end, and
 * reschedules itself every kPassMilliseconds until none is found or the bound passes; then it
 * calls its continuation. StopEncoder chains two loops, the given encoder first and the favc
 * encoder second.
 */
#include "conversion/EncoderStopper.h"

#include "media/SourceList.h"

TEncoderStopper::TEncoderStopper(TSysFunc& sys, const TAppFunc& appFunc, IScheduler& scheduler,
                                 TPathNaming naming, int giveUpMilliseconds)
    : sys_(sys),
      appFunc_(appFunc),
      scheduler_(scheduler),
      naming_(std::move(naming)),
      giveUpMilliseconds_(giveUpMilliseconds) {}

std::uint32_t TEncoderStopper::FindProcessByName(const std::string& name) {
    const std::uint32_t pid = sys_.GetProcessIdByName(name);
    if (pid == 0) appFunc_.WriteLog("Get Process id error.");
    return pid;
}

bool TEncoderStopper::KillProcessByName(const std::string& name) {
    const std::string wanted = UpperAscii(name);
    bool delivered = false;
    for (const IProcessTable::Entry& entry : sys_.Table().Snapshot()) {
        // delivered keeps only the result of the last matching request, so an earlier failure is
        // overwritten.
        if (UpperAscii(entry.ExeName) == wanted || UpperAscii(entry.ExePath) == wanted)
            delivered = sys_.Table().Terminate(entry.Pid);
    }
    if (!delivered) appFunc_.WriteLog("Terminate process error.");
    return delivered;
}

void TEncoderStopper::StopEncoder(const std::string& path, std::function<void()> done) {
    const size_t slash = path.rfind(naming_.Separator);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    Loop(name, 0, [this, done] {
        Loop(naming_.FavcName, 0, [done] {
            if (done) done();
        });
    });
}

void TEncoderStopper::Loop(const std::string& name, int pass, std::function<void()> next) {
    if (FindProcessByName(name) == 0) {
        next();
        return;
    }
    // Every process gets one request at least, however short the bound.
    if (pass > 0 && static_cast<long long>(pass) * kPassMilliseconds >= giveUpMilliseconds_) {
        appFunc_.WriteLog("Terminate process error.");
        next();
        return;
    }
    KillProcessByName(name);
    // The lambda copies name and next, because the caller's references are gone by the time the
    // timer fires.
    scheduler_.After(kPassMilliseconds,
                     [this, name, pass, next] { Loop(name, pass + 1, next); });
}
