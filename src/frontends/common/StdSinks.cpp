#include "frontends/common/StdSinks.h"

#include <algorithm>
#include <string>

#include "core/MessageText.h"

namespace clearlot {

namespace {

const char kHex[] = "0123456789abcdef";

void AppendByte(std::string& out, unsigned char u) {
    out += "\\x";
    out += kHex[u >> 4];
    out += kHex[u & 15];
}

void AppendAscii(std::string& out, char c, bool breaksAsSpaces) {
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
        case '\n': out += breaksAsSpaces ? " " : "\\n"; return;
        case '\r': out += breaksAsSpaces ? " " : "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    if (u < 0x20 || u == 0x7f) return AppendByte(out, u);
    out += c;
}

// The length of the well-formed UTF-8 character at the front of `s` (2 to
// 4), and its code point; 0 when the bytes there are not one.
std::size_t DecodeUtf8(std::string_view s, char32_t& cp) {
    unsigned char b0 = static_cast<unsigned char>(s[0]);
    std::size_t n = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    if (n == 0 || s.size() < n) return 0;
    cp = b0 & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Characters that a terminal or an editor acts on although they print
// nothing: the C1 controls (U+009B starts a terminal command like ESC [),
// the line and paragraph separators, and the marks that reorder text.
bool IsInvisibleControl(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F || cp == 0x061C;
}

void AppendCodePoint(std::string& out, char32_t cp) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
}

void AppendEscapedText(std::string& out, std::string_view text, bool breaksAsSpaces) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned char u = static_cast<unsigned char>(text[i]);
        if (u < 0x80) {
            AppendAscii(out, text[i++], breaksAsSpaces);
            continue;
        }
        char32_t cp = 0;
        std::size_t n = DecodeUtf8(text.substr(i), cp);
        if (n == 0) {
            AppendByte(out, u);  // not UTF-8: each such byte is shown, never passed on
            ++i;
        } else {
            if (IsInvisibleControl(cp)) AppendCodePoint(out, cp);
            else out.append(text.substr(i, n));
            i += n;
        }
    }
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendEscapedText(out, text, false);
    return out;
}

std::string MessageLine(std::string_view text, bool breaksAsSpaces) {
    std::string out;
    AppendEscapedText(out, text.substr(0, kMaxMessageBytes * 4), breaksAsSpaces);
    if (out.size() <= kMaxMessageBytes && text.size() <= kMaxMessageBytes * 4) return out;
    // Cut between escapes and characters, never inside one.
    std::size_t cut = std::min(out.size(), kMaxMessageBytes);
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    std::size_t slash = out.rfind('\\', cut);
    if (slash != std::string::npos && cut - slash < 6) cut = slash;
    out.resize(cut);
    return out + "... (a line of " + std::to_string(text.size()) + " bytes, cut)";
}

const char* StdLogSink::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the enumerators.
    return "log";
}

void StdLogSink::Write(LogLevel level, std::string_view line) {
    std::string text = "[";
    text += LevelName(level);
    text += "] ";
    text += MessageLine(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

void StdoutEventSink::WriteLine(std::string_view json) {
    std::fwrite(json.data(), 1, json.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

}  // namespace clearlot
