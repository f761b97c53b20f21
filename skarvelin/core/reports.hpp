#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/models.hpp"
#include "core/presentation.hpp"

// Plain-text reports in Brazilian Portuguese. Rendering is pure: the date
// comes from the clock the caller passes (local_now from the platform layer).
namespace skarvelin {

// Gives the date and time of a report as "%Y-%m-%d %H:%M:%S".
using ReportClock = std::function<std::string()>;

inline constexpr const char* FOOTER =
    "Processado 100% localmente pelo Skarvelin. Seus arquivos não saem deste dispositivo.";

std::string_view status_label(BatchItemStatus status);

std::string render_analysis_txt(const AnalysisResult& result, const ReportClock& now);
std::string render_sanitization_txt(const SanitizationResult& result, const ReportClock& now);
std::string render_batch_txt(const BatchResult& result, const ReportClock& now);

}  // namespace skarvelin
