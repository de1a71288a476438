#pragma once

#include "cli/RowBackend.h"
#include "platform/EncoderPlatform.h"

// The rows run on this machine: the platform's runner, own-process table and stopper.
class TLocalRowBackend : public IRowBackend {
public:
    TLocalRowBackend(TEncoderPlatform& encoders, std::string appPath, TPathNaming naming)
        : encoders_(encoders), appPath_(std::move(appPath)), naming_(std::move(naming)) {}

    IEncoderRunner& Runner() override { return encoders_.runner; }
    void StopAll(std::function<void()> done) override {
        // The RealMedia encoder's loop first, then the favc loop, as the window's Stop.
        encoders_.stopper.StopEncoder(appPath_ + naming_.RavcName, std::move(done));
    }
    void KillAll() override { encoders_.KillAllNow(); }

private:
    TEncoderPlatform& encoders_;
    std::string appPath_;
    TPathNaming naming_;
};
