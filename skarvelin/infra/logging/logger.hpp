#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace skarvelin {

enum class LogLevel { DEBUG, INFO, WARNING, ERROR, CRITICAL };

inline constexpr const char* LOGGER_NAME = "skarvelin";
inline constexpr const char* LOG_FILE_NAME = "skarvelin.log";
inline constexpr std::uintmax_t LOG_ROTATION_SIZE = 512000;
inline constexpr int LOG_ROTATED_COPIES = 3;

// The system's diagnostic log: a rotating UTF-8 file, or nothing at all when
// its folder cannot be used. Never writes to the console. Thread-safe.
class Logger {
public:
    // With no file, every record is discarded.
    explicit Logger(std::optional<std::filesystem::path> file);

    void log(LogLevel level, const std::string& message, const std::string& trace = "");
    void info(const std::string& m) { log(LogLevel::INFO, m); }
    void warning(const std::string& m) { log(LogLevel::WARNING, m); }
    void error(const std::string& m, const std::string& trace = "") { log(LogLevel::ERROR, m, trace); }

    const std::optional<std::filesystem::path>& file() const { return file_; }

    // The line as written, without the line end.
    static std::string format_line(LogLevel level, const std::string& message, const std::string& timestamp);

private:
    void rotate_if_needed(std::size_t incoming);

    std::optional<std::filesystem::path> file_;
    std::mutex mutex_;
};

// The system's logger, configured on the first call only (a later `to_file`
// has no effect). `folder` replaces the per-user log folder, for tests.
Logger& get_logger(bool to_file = true);
std::unique_ptr<Logger> make_logger(bool to_file, const std::filesystem::path& folder);

// Privacy token of a path: 8 hex digits of the SHA-1 of its canonical form,
// then its lower-cased extension.
std::string redact(const std::filesystem::path& path);

}  // namespace skarvelin
