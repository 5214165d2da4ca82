#pragma once

#include <cstdint>

namespace kj::library {

// A playlist position, a page start or an entry count. Wide enough for any library: a 16-bit
// count would wrap after 32,767 songs.
using Position = std::int64_t;

} // namespace kj::library
