// Lower-casing through the system's own Unicode tables (LCMapStringEx, invariant locale).
#include "platform/text.h"

#include <windows.h>

#include <vector>

#include "platform/utf8.h"

namespace platform {
namespace {

void append_utf16(std::wstring& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<wchar_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Lower-cases one run of valid text and appends it as UTF-8.
void lower_run(const std::wstring& run, std::string& out) {
    if (run.empty()) return;
    const int n = static_cast<int>(run.size());
    int size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, run.data(), n, nullptr, 0,
                             nullptr, nullptr, 0);
    std::wstring lowered = run;
    if (size > 0) {
        lowered.assign(static_cast<std::size_t>(size), L'\0');
        size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, run.data(), n,
                             lowered.data(), size, nullptr, nullptr, 0);
        if (size <= 0) lowered = run;
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, lowered.data(), static_cast<int>(lowered.size()),
                                          nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return;
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, lowered.data(), static_cast<int>(lowered.size()), utf8.data(),
                        bytes, nullptr, nullptr);
    out += utf8;
}

}  // namespace

std::string lower_text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::wstring run;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp;
        if (!utf8::decode(text, pos, cp)) {
            lower_run(run, out);
            run.clear();
            out += text[pos++];
            continue;
        }
        if (cp == 0x130) {  // the one unconditional mapping to two characters
            run += L'i';
            run += static_cast<wchar_t>(0x307);
            continue;
        }
        append_utf16(run, cp);
    }
    lower_run(run, out);
    return out;
}

}  // namespace platform
