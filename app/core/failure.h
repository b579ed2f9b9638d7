#pragma once

#include <stdexcept>

namespace zarvel {

// Every failure of the reader is one of these; the one handler at the top shows it.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zarvel
