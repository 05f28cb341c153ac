#pragma once
// Numbers from the command line, taps files and level files: plain decimal only. A sign
// of "+", spaces, hexadecimal ("0x10", "0x1p-1"), "inf" and "nan" are refused,
// so that a typo never silently becomes some other value. Every numeric
// option parses through these.
#include <cstdint>
#include <string_view>

namespace clearlot {

// Digits only, at most `max`.
bool ParseDecimalUnsigned(std::string_view text, std::uint64_t max, std::uint64_t& out);

// [-]DIGITS[.DIGITS][e[+|-]DIGITS], with digits on at least one side of the
// point ("2", "0.25", ".5", "1e3"); the value must be finite.
bool ParseDecimalReal(std::string_view text, double& out);

}  // namespace clearlot
