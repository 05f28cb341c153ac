#include "core/Numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace clearlot {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of digits from `i`.
std::size_t Digits(std::string_view t, std::size_t i) {
    std::size_t n = 0;
    while (i + n < t.size() && IsDigit(t[i + n])) ++n;
    return n;
}

}  // namespace

bool ParseDecimalUnsigned(std::string_view text, std::uint64_t max, std::uint64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return false;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

bool ParseDecimalReal(std::string_view text, double& out) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    std::size_t whole = Digits(text, i);
    i += whole;
    std::size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        fraction = Digits(text, i + 1);
        i += 1 + fraction;
    }
    if (whole + fraction == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        std::size_t exponent = Digits(text, j);
        if (exponent == 0) return false;
        i = j + exponent;
    }
    if (i != text.size()) return false;
    // The text is now known to be a plain decimal numeral, which strtod reads
    // the same in every locale that uses '.' (the program never changes it).
    std::string copy(text);
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value)) return false;
    out = value;
    return true;
}

}  // namespace clearlot
