#pragma once

#include <map>
#include <vector>

#include "core/models.hpp"
#include "core/ports/format_handler.hpp"

namespace skarvelin {

// The handler of each family of formats, as the format rows name it: the one
// place that turns a format into what cleans, writes and inspects it.
class FormatHandlers {
public:
    void add(Writer family, const FormatHandler& handler);
    // Throws UnsupportedOperationError for a family without a handler.
    const FormatHandler& of(Format format) const;
    // Every handler once, in the order added.
    const std::vector<const FormatHandler*>& all() const { return order_; }

private:
    std::map<Writer, const FormatHandler*> by_family_;
    std::vector<const FormatHandler*> order_;
};

}  // namespace skarvelin
