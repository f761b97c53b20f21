#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/format_handler.hpp"
#include "core/ports/metadata_reader.hpp"
#include "infra/exiftool/child_process.hpp"
#include "infra/exiftool_locator/exiftool_locator.hpp"

namespace skarvelin {

// The full command for one ExifTool run on a platform. On Windows the tail
// goes into a UTF-8 argument file (one argument per line) so that no file name
// depends on the console's code page.
struct ExifToolCommand {
    std::vector<std::string> argv;
    std::optional<std::string> argument_file_content;
};
ExifToolCommand build_exiftool_command(Platform platform, const ExifToolLocation& location,
                                       const std::vector<std::string>& arguments,
                                       const std::optional<std::filesystem::path>& file,
                                       const std::filesystem::path& argument_file = {});

// The tags of a `read`'s output (a JSON array whose first object holds them),
// keys in output order. Unreadable output is an ExifToolError; an error that
// ExifTool reports for the file is a ProtectedOrCorruptError.
RawTags tags_from_read_output(const std::string& out);

class SessionPool;

// How operations reach ExifTool: long-lived sessions (Perl starts once per
// session) or one child per operation, the reference behaviour.
enum class ExifToolMode { Sessions, PerCall };

// Sessions, unless the environment variable SKARVELIN_EXIFTOOL_SESSION is "0"
// or the platform is Windows (where arguments travel in argument files).
ExifToolMode default_exiftool_mode(Platform platform, const std::optional<std::string>& session_variable);

// Reads every format's metadata and writes image metadata through ExifTool.
// Every operation has the same arguments, results and errors in both modes.
class ExifToolAdapter : public MetadataReader {
public:
    explicit ExifToolAdapter(std::optional<ExifToolLocation> location = std::nullopt, double timeout = 60.0,
                             std::optional<ExifToolMode> mode = std::nullopt);

    RawTags read(const Path& path) const override;
    std::optional<std::string> file_type(const Path& path) const override;
    // Writes or deletes each tag ("Group:Tag"); an empty list does nothing.
    // Throws InvalidValueError (bad tag name, control characters),
    // FileAccessError or ExifToolError.
    void write_tags(const Path& path, const FieldWrites& tags) const;

    const ExifToolLocation& location() const { return location_; }
    double timeout() const { return timeout_; }
    ExifToolMode mode() const { return pool_ ? ExifToolMode::Sessions : ExifToolMode::PerCall; }

    static void validate_value(const std::string& tag, const std::optional<std::string>& value);

private:
    RawTags read_stand_in(const Path& path, const std::function<void(std::ifstream&, std::ofstream&)>& write) const;
    ChildResult run(const std::vector<std::string>& arguments, const std::optional<Path>& path) const;
    void check_path(const Path& path) const;
    void write(std::vector<std::string> arguments, const Path& path) const;

    ExifToolLocation location_;
    double timeout_;
    std::shared_ptr<SessionPool> pool_;  // absent in per-call mode
};

// A Python-style quoted literal, used to show a refused tag name.
std::string quoted_literal(const std::string& text);

}  // namespace skarvelin
