#pragma once

#include <optional>
#include <vector>

#include "core/analyzer.hpp"
#include "core/format_handlers.hpp"
#include "core/models.hpp"
#include "core/ports/file_system_port.hpp"

namespace skarvelin {

// Writes or removes allow-listed fields into a staged copy, confirms every
// change by analysing the copy again, and only then commits it.
class Editor {
public:
    Editor(const Analyzer& analyzer, const FileSystemPort& fs, const FormatHandlers& handlers)
        : analyzer_(analyzer), fs_(fs), handlers_(handlers) {}

    // Throws UnsupportedOperationError or InvalidValueError on the first problem.
    static void validate(Format fmt, const EditRequest& request);
    // The requests as fields to write: a later request for a key wins, in
    // the place of the first.
    static FieldWrites field_writes(const std::vector<EditRequest>& requests);

    EditResult apply(const Path& path, const std::vector<EditRequest>& requests,
                     const std::optional<Path>& output = std::nullopt) const;

private:
    const Analyzer& analyzer_;
    const FileSystemPort& fs_;
    const FormatHandlers& handlers_;
};

}  // namespace skarvelin
