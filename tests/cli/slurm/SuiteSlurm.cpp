#include "PrivateSlurm.h"

#include <gtest/gtest.h>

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
