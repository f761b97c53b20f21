/*
 * Pins the exact text analysis_json writes, from character escapes to key order, indentation and
 * the final newline.
 */
#include "cli/json_output.hpp"

#include <gtest/gtest.h>

namespace skarvelin::cli {
namespace {

TEST(Json, StringEscaping) {
    AnalysisResult result;
    MetadataField field;
    field.key = "title";
    field.display_value = "ação \"x\" \\ \b\f\n\r\t \x01 \x1f";
    result.fields = {field};
    EXPECT_NE(analysis_json(result).find("\"value\": \"ação \\\"x\\\" \\\\ \\b\\f\\n\\r\\t \\u0001 \\u001f\","),
              std::string::npos)
        << analysis_json(result);
}

TEST(Json, AnalysisLayout) {
    AnalysisResult empty;
    EXPECT_EQ(analysis_json(empty), "[]\n");
    AnalysisResult r;
    MetadataField f;
    f.key = "author";
    f.label = "Autor";
    f.display_value = "Ana";
    f.category = Category::IDENTIFYING;
    f.sensitivity = Sensitivity::IDENTIFYING;
    f.policy = {true, true, true, 255};
    r.fields = {f, f};
    // A default policy allows neither editing nor removal, so the second object differs from the
    // first in just its last two values.
    r.fields[1].policy = {};
    EXPECT_EQ(analysis_json(r),
              "[\n  {\n    \"key\": \"author\",\n    \"label\": \"Autor\",\n    \"value\": \"Ana\",\n"
              "    \"category\": \"identifying\",\n    \"sensitivity\": \"identifying\",\n    \"editable\": true,\n"
              "    \"removable\": true\n  },\n  {\n    \"key\": \"author\",\n    \"label\": \"Autor\",\n"
              "    \"value\": \"Ana\",\n    \"category\": \"identifying\",\n    \"sensitivity\": \"identifying\",\n"
              "    \"editable\": false,\n    \"removable\": false\n  }\n]\n");
}

}  // namespace
}  // namespace skarvelin::cli
