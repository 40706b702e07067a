#include "engine/switcher_text.h"

#include "platform/utf8.h"

namespace engine {
namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string strip_white_space(const std::string& text) {
    std::size_t begin = std::string::npos;
    std::size_t end = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        char32_t cp;
        const bool valid = platform::utf8::decode(text, pos, cp);
        if (!valid) ++pos;
        if (valid && is_white_space(cp)) continue;
        if (begin == std::string::npos) begin = start;
        end = pos;
    }
    if (begin == std::string::npos) return {};
    return text.substr(begin, end - begin);
}

std::vector<std::string> split_names(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        names.push_back(strip_white_space(text.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

}  // namespace engine
