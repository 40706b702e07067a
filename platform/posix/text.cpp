// Lower-casing through the C library's wide-character tables of a UTF-8 locale, chosen once
// and independent of the user's locale settings.
#include "platform/text.h"

#include <locale.h>
#include <wctype.h>

#include "platform/utf8.h"

namespace platform {
namespace {

locale_t unicode_locale() {
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "UTF-8"}) {
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0))) return l;
        }
        return static_cast<locale_t>(0);
    }();
    return locale;
}

char32_t lower_char(char32_t cp, locale_t locale) {
    if (locale == static_cast<locale_t>(0)) {
        return (cp >= U'A' && cp <= U'Z') ? cp + 32 : cp;
    }
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), locale));
}

}  // namespace

std::string lower_text(const std::string& text) {
    const locale_t locale = unicode_locale();
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp;
        if (!utf8::decode(text, pos, cp)) {
            out += text[pos++];
            continue;
        }
        if (cp == 0x130) {  // the one unconditional mapping to two characters
            out += 'i';
            utf8::append(out, 0x307);
            continue;
        }
        utf8::append(out, lower_char(cp, locale));
    }
    return out;
}

}  // namespace platform
