#pragma once
// Values echoed into one-line messages (a tap target, an id from a level
// file, a file's path): cut to a few hundred bytes, so that a 50 MB value
// makes a readable line, not a 50 MB one.
#include <cstddef>
#include <string>
#include <string_view>

namespace clearlot {

inline constexpr std::size_t kMaxEchoedBytes = 200;
// A whole message line, its echoed values and its reason together.
inline constexpr std::size_t kMaxMessageBytes = 1000;

// `value` itself when it is at most `maxBytes` long; else its first bytes, cut
// where no UTF-8 character is split, then "... (N bytes in all)".
std::string Echo(std::string_view value, std::size_t maxBytes = kMaxEchoedBytes);

}  // namespace clearlot
