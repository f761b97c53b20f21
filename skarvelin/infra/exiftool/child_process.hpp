#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "infra/platform/os.hpp"

namespace skarvelin {

struct ChildResult {
    int status = 0;   // exit status, or minus the signal number
    std::string out;  // UTF-8, invalid bytes as U+FFFD, line ends as LF
    std::string err;
};

using ChildNotFound = os::ChildNotFound;

// The child outlived its time limit and was killed and reaped.
class ChildTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The child printed more than the reader accepts; it was killed and reaped.
class ChildOutputTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// At most this many bytes are read from each of a child's output streams.
inline constexpr std::size_t MAX_CHILD_OUTPUT = 64u << 20;

// Runs argv (never through a shell) with the environment overlay, standard
// input inherited and both output streams captured concurrently. Other start
// failures throw std::system_error. When it ends (normally, on time-out or on
// too much output) its whole group is killed (os::Child).
ChildResult run_child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env_overlay,
                      double timeout_seconds, std::size_t max_output = MAX_CHILD_OUTPUT);

// UTF-8 decoding with U+FFFD, then CR LF and lone CR turned into LF.
std::string normalize_child_text(const std::string& bytes);

}  // namespace skarvelin
