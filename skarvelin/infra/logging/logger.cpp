/*
 * Appends timestamped records to a log file and derives tokens that stand for paths. A record is
 * formatted before the lock is taken; rotation and the append then happen together under it. The
 * file is opened anew for each record, so no handle is held between calls.
 */
#include "infra/logging/logger.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

#include "core/naming.hpp"
#include "core/text.hpp"
#include "infra/crypto/crypto.hpp"
#include "infra/platform/os.hpp"
#include "infra/platform/platform.hpp"

namespace skarvelin {

namespace fs = std::filesystem;

namespace {

// Indexed by the numeric value of LogLevel, so the order must match the enum.
constexpr const char* LEVEL_NAMES[] = {"DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL"};

std::string now_stamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local = os::local_time(t);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    char out[80];
    std::snprintf(out, sizeof out, "%s,%03d", buf, static_cast<int>(ms));
    return out;
}

std::string line_end() { return current_platform() == Platform::Windows ? "\r\n" : "\n"; }

}  // namespace

Logger::Logger(std::optional<fs::path> file) : file_(std::move(file)) {}

std::string Logger::format_line(LogLevel level, const std::string& message, const std::string& timestamp) {
    return timestamp + " " + LEVEL_NAMES[static_cast<int>(level)] + " " + LOGGER_NAME + ": " + message;
}

void Logger::rotate_if_needed(std::size_t incoming) {
    std::error_code ec;
    if (!fs::is_regular_file(*file_, ec)) return;
    auto size = fs::file_size(*file_, ec);
    if (ec || size == 0) return;  // an empty file is never rotated
    // At 511,900 bytes a record of 99 is still appended, while one of 100 reaches 512,000 and
    // rotates first.
    if (size + incoming < LOG_ROTATION_SIZE) return;
    auto copy = [&](int n) { return fs::path(file_->string() + "." + std::to_string(n)); };
    fs::remove(copy(LOG_ROTATED_COPIES), ec);
    // Runs from the oldest down so that each rename moves into a freed name: .2 becomes .3, then
    // .1 becomes .2, and the live file takes .1. A gap in the series only sets `ec`, which is
    // ignored.
    for (int n = LOG_ROTATED_COPIES - 1; n >= 1; --n) fs::rename(copy(n), copy(n + 1), ec);
    fs::rename(*file_, copy(1), ec);
}

void Logger::log(LogLevel level, const std::string& message, const std::string& trace) {
    if (level < LogLevel::INFO || !file_) return;
    std::string record = format_line(level, message, now_stamp()) + line_end();
    if (!trace.empty()) {
        std::string t = trace;
        if (!text::ends_with(t, "\n")) t += "\n";
        // Each trace line ends with the platform's line end too.
        std::string converted;
        for (char c : t) converted += (c == '\n') ? line_end() : std::string(1, c);
        record += converted;
    }
    std::lock_guard lock(mutex_);
    rotate_if_needed(text::length(record));
    // Binary mode keeps Windows from expanding the line ends already written as "\r\n". Being
    // declared after the lock, the stream is flushed and closed before the mutex is released.
    std::ofstream out(*file_, std::ios::binary | std::ios::app);
    out << record;
}

std::unique_ptr<Logger> make_logger(bool to_file, const fs::path& folder) {
    if (to_file) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        fs::path file = folder / LOG_FILE_NAME;
        if (!ec && fs::is_directory(folder, ec)) {
            // Opening for append tests write access without truncating an existing log.
            std::ofstream probe(file, std::ios::binary | std::ios::app);
            if (probe) return std::make_unique<Logger>(file);
        }
    }
    return std::make_unique<Logger>(std::nullopt);
}

Logger& get_logger(bool to_file) {
    static std::unique_ptr<Logger> logger = make_logger(to_file, log_dir());
    return *logger;
}

std::string redact(const fs::path& path) {
    std::error_code ec;
    std::string text_form;
    // For an existing path, canonical resolves links, so different routes to one file share a
    // token. A missing path is only normalised as text, so its relative and absolute spellings
    // give different ones.
    if (fs::exists(path, ec)) {
        fs::path canonical = fs::canonical(path, ec);
        text_form = ec ? path.lexically_normal().string() : canonical.string();
    } else {
        text_form = path.lexically_normal().string();
    }
    std::string token = crypto::sha1_hex(text_form).substr(0, 8);
    return token + text::to_lower(split_name(path.filename().string()).second);
}

}  // namespace skarvelin
