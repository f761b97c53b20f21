#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/format_handlers.hpp"
#include "core/models.hpp"
#include "core/ports/file_system_port.hpp"
#include "core/ports/metadata_reader.hpp"

namespace skarvelin {

inline constexpr const char* UNKNOWN_PREFIX = "unknown:";
inline constexpr const char* UNKNOWN_DESCRIPTION = "Informação técnica não classificada; somente leitura.";

// Classified fields in the one order every front end shows them.
std::vector<MetadataField> classify(const RawTags& raw, Format fmt);
// Makes a field critical and identifying when its value reveals a path.
MetadataField escalate(const MetadataField& field);

// The analysis of one file: identity, format by content, classified fields.
class Analyzer {
public:
    // What the reader reports and what each format's handler finds beyond it.
    Analyzer(const MetadataReader& reader, const FileSystemPort& fs, const FormatHandlers& handlers)
        : reader_(reader), fs_(fs), handlers_(handlers) {}

    AnalysisResult analyze(const Path& path) const;

private:
    // The resolved path of a readable file every handler's screen let through.
    Path admitted(const Path& path) const;

    const MetadataReader& reader_;
    const FileSystemPort& fs_;
    const FormatHandlers& handlers_;
};

}  // namespace skarvelin
