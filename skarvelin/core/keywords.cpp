/*
 * Splits a keyword text in one pass over its code points, dropping items that are empty after
 * trimming.
 */
#include "core/keywords.hpp"

#include "core/text.hpp"

namespace skarvelin {

std::vector<std::string> keyword_items(std::string_view value) {
    std::vector<std::string> items;
    // One comma anywhere changes the rule: "a b, c" gives "a b" and "c", while "a b" gives "a" and
    // "b".
    bool by_comma = value.find(',') != std::string_view::npos;
    std::string current;
    auto flush = [&] {
        std::string item = text::trim(current);
        if (!item.empty()) items.push_back(item);
        current.clear();
    };
    for (char32_t c : text::to_u32(value)) {
        if (by_comma ? c == ',' : text::is_space(c))
            flush();
        else
            current += text::to_utf8(c);
    }
    flush();
    return items;
}

}  // namespace skarvelin
