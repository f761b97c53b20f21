/*
 * Runs one child process to its end and returns its status with both outputs as normalized text.
 * run_child gathers raw bytes until both streams close, waits for the exit, and only then converts
 * the bytes through normalize_child_text. One deadline, set just after the start, covers both
 * phases, and the child is ended before a time-out or size error is thrown.
 */
#include "infra/exiftool/child_process.hpp"

#include <chrono>
#include <thread>

#include "core/text.hpp"

namespace skarvelin {

std::string normalize_child_text(const std::string& bytes) {
    std::string decoded = text::sanitize_utf8(bytes);
    std::string out;
    out.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] == '\r') {
            out += '\n';
            // Skips the LF of a CR LF pair, so "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < decoded.size() && decoded[i + 1] == '\n') ++i;
        } else {
            out += decoded[i];
        }
    }
    return out;
}

ChildResult run_child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env_overlay,
                      double timeout_seconds, std::size_t max_output) {
    using clock = std::chrono::steady_clock;
    os::Child child(argv, env_overlay, false);
    auto deadline = clock::now() + std::chrono::duration<double>(timeout_seconds);
    auto time_out = [&] {
        child.end();
        throw ChildTimedOut("time limit of " + std::to_string(timeout_seconds) + " s passed");
    };
    std::string bytes[2];
    while (child.stream_open(os::Stream::Out) || child.stream_open(os::Stream::Err)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0) time_out();
        // A read waits a second at most, or less when the deadline is nearer.
        for (auto& chunk : child.read(std::min(left, std::chrono::milliseconds(1000)))) {
            std::string& sink = bytes[chunk.stream == os::Stream::Out ? 0 : 1];
            // Tested before appending, for each stream apart: exactly max_output bytes pass, one
            // more ends the child.
            if (sink.size() + chunk.bytes.size() > max_output) {
                child.end();
                throw ChildOutputTooLarge("output over " + std::to_string(max_output) + " bytes");
            }
            sink += chunk.bytes;
        }
    }
    // Output closed: wait for the exit, still bounded by the time limit.
    while (!child.exited()) {
        if (clock::now() >= deadline) time_out();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ChildResult result;
    result.status = child.end();
    result.out = normalize_child_text(bytes[0]);
    result.err = normalize_child_text(bytes[1]);
    return result;
}

}  // namespace skarvelin
