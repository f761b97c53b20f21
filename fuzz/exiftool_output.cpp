// ExifTool's output as the adapter reads it, then every step that a value
// goes through before it is shown: classification, display, value risk and
// the text report.
#include <cstdint>
#include <string>

#include "core/analyzer.hpp"
#include "core/errors.hpp"
#include "core/reports.hpp"
#include "infra/exiftool/exiftool_adapter.hpp"

using namespace skarvelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string out(reinterpret_cast<const char*>(data), size);
    RawTags tags;
    try {
        tags = tags_from_read_output(out);
    } catch (const ExifToolError&) {
        return 0;
    } catch (const ProtectedOrCorruptError&) {
        return 0;
    }
    for (Format format : {Format::JPEG, Format::PNG, Format::PDF, Format::DOCX, Format::XLSX, Format::PPTX}) {
        AnalysisResult result;
        result.file.path = "/tmp/arquivo";
        result.file.format = format;
        result.fields = classify(tags, format);
        std::string report = render_analysis_txt(result, [] { return std::string("2026-01-01 00:00:00"); });
        // Nothing from the file may drive the terminal.
        for (unsigned char c : report)
            if ((c < 0x20 && c != '\n') || c == 0x7f) __builtin_trap();
    }
    return 0;
}
