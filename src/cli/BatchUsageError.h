#pragma once

#include <stdexcept>

// The batch command was asked for something it cannot do (an unknown value, a missing file
// list, an output folder that cannot be made): nothing is converted and it ends with exit
// code 2. The message is the one line shown on standard error.
class BatchUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
