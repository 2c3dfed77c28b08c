// Bytes written and compared as hexadecimal text ("1B 21 08"), as the tests
// state their expected printer streams.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

inline std::string ToHex(const void* data, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        if (i != 0) out += ' ';
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}
inline std::string ToHex(const std::string& s) { return ToHex(s.data(), s.size()); }
inline std::string ToHex(const std::vector<uint8_t>& b) { return ToHex(b.data(), b.size()); }

// "1B 61 01" -> the bytes, as a string.
inline std::string FromHex(const char* hex) {
    std::string out;
    char* end = nullptr;
    for (const char* p = hex; *p != '\0'; p = end) {
        const long v = strtol(p, &end, 16);
        if (end == p) break;
        out.push_back(static_cast<char>(v));
    }
    return out;
}

inline std::vector<uint8_t> BytesFromHex(const char* hex) {
    std::string s = FromHex(hex);
    return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace testsupport
