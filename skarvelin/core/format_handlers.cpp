/*
 * Finds a format's handler through the writer family on its row, so formats of one family share a
 * handler; handlers are held by pointer and must outlive this object.
 */
#include "core/format_handlers.hpp"

#include <algorithm>

#include "core/errors.hpp"

namespace skarvelin {

void FormatHandlers::add(Writer family, const FormatHandler& handler) {
    // A later add for the same family replaces the earlier handler here.
    by_family_[family] = &handler;
    if (std::find(order_.begin(), order_.end(), &handler) == order_.end()) order_.push_back(&handler);
}

const FormatHandler& FormatHandlers::of(Format format) const {
    auto it = by_family_.find(format_row(format).writer);
    if (it == by_family_.end()) throw UnsupportedOperationError("Sem tratamento para " + std::string(label(format)));
    return *it->second;
}

}  // namespace skarvelin
