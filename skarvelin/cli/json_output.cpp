#include "cli/json_output.hpp"

#include <cstdio>

namespace skarvelin::cli {

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string analysis_json(const AnalysisResult& result) {
    if (result.fields.empty()) return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < result.fields.size(); ++i) {
        const MetadataField& f = result.fields[i];
        out += "  {\n";
        out += "    \"key\": " + json_string(f.key) + ",\n";
        out += "    \"label\": " + json_string(f.label) + ",\n";
        out += "    \"value\": " + json_string(f.display_value) + ",\n";
        out += "    \"category\": " + json_string(value(f.category)) + ",\n";
        out += "    \"sensitivity\": " + json_string(value(f.sensitivity)) + ",\n";
        out += std::string("    \"editable\": ") + (f.policy.editable ? "true" : "false") + ",\n";
        out += std::string("    \"removable\": ") + (f.policy.removable ? "true" : "false") + "\n";
        out += i + 1 < result.fields.size() ? "  },\n" : "  }\n";
    }
    return out + "]\n";
}

}  // namespace skarvelin::cli
