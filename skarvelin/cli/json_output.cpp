#include "cli/json_output.hpp"

#include <nlohmann/json.hpp>

namespace skarvelin::cli {

namespace {

using ordered_json = nlohmann::ordered_json;

// Two-space indentation, non-ASCII as itself; bytes that are not UTF-8 (none
// should reach here) as U+FFFD rather than an exception.
std::string dump(const ordered_json& j, int indent) {
    return j.dump(indent, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace

std::string analysis_json(const AnalysisResult& result) {
    ordered_json fields = ordered_json::array();
    for (const MetadataField& f : result.fields) {
        fields.push_back({{"key", f.key},
                          {"label", f.label},
                          {"value", f.display_value},
                          {"category", value(f.category)},
                          {"sensitivity", value(f.sensitivity)},
                          {"editable", f.policy.editable},
                          {"removable", f.policy.removable}});
    }
    return dump(fields, 2) + "\n";
}

}  // namespace skarvelin::cli
