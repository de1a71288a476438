#include "PrivateSlurm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>

PrivateSlurm* SuiteSlurm::slurm_ = nullptr;
std::string SuiteSlurm::failure_;

namespace {

// Stops the program's cluster once all its tests have run.
class SuiteSlurmEnvironment : public ::testing::Environment {
public:
    void TearDown() override { SuiteSlurm::Stop(); }
};

[[maybe_unused]] const ::testing::Environment* const kSuiteSlurmEnvironment =
    ::testing::AddGlobalTestEnvironment(new SuiteSlurmEnvironment);

}  // namespace

void SuiteSlurm::Start() {
    if (slurm_ != nullptr) return;
    // The private controller answers at once: the batches under test ask it five times a second,
    // which makes every rule that counts polls (a forgotten task, a cancelled pending one) five
    // times quicker to show.
    ::setenv("KESTRAVA_SLURM_POLL_MS", "200", 1);
    slurm_ = new PrivateSlurm();
    failure_.clear();
    try {
        slurm_->Start();
    } catch (const std::exception& error) {
        failure_ = error.what();
    }
}

void SuiteSlurm::Stop() {
    delete slurm_;
    slurm_ = nullptr;
}

PrivateSlurm& SuiteSlurm::Cluster() { return *slurm_; }

const std::string& SuiteSlurm::Failure() { return failure_; }
