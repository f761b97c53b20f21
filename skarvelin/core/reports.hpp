#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/models.hpp"

// Plain-text reports in Brazilian Portuguese. Rendering is pure apart from the
// clock, which callers may replace.
namespace skarvelin {

using ReportClock = std::function<std::string()>;
// The local date and time as "%Y-%m-%d %H:%M:%S".
std::string local_now();

inline constexpr const char* FOOTER =
    "Processado 100% localmente pelo Skarvelin. Seus arquivos não saem deste dispositivo.";

std::string size_text(std::uint64_t bytes);
std::string_view status_label(BatchItemStatus status);

std::string render_analysis_txt(const AnalysisResult& result, const ReportClock& now = local_now);
std::string render_sanitization_txt(const SanitizationResult& result, const ReportClock& now = local_now);
std::string render_batch_txt(const BatchResult& result, const ReportClock& now = local_now);

}  // namespace skarvelin
