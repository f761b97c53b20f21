#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/models.hpp"

// Values as a Brazilian reader expects them, for the window and the text
// reports only: machine outputs (JSON), verification and the editor keep the
// display value exactly as read.
namespace skarvelin {

// "520 B", "2,9 KB", "1,0 MB": powers of 1024, one decimal after a comma.
std::string size_text(std::uint64_t bytes);

// The display value of a field as shown to people: dates "01/03/2024 09:00:00"
// (with "(UTC)" or "(UTC−03:00)" when the value has a zone), durations
// "2 h 6 min", coordinates "22°54′30″ S", the file's size in `size_text`,
// and the common enumerations in Portuguese. A value it does not recognise is
// returned unchanged.
std::string presented_value(const MetadataField& field, const FileInfo& file);

// The same rules for a bare value, without the field's context.
std::string presented_text(std::string_view value);

}  // namespace skarvelin
