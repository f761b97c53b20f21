#pragma once

namespace skarvelin {

inline constexpr const char* VERSION = "3.0.1";

}  // namespace skarvelin
