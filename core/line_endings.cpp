/*
 * Converts each "\n" to the system's line ending, returning the text unchanged where that ending
 * is "\n".
 */
#include "core/line_endings.h"

#include "platform/system.h"

std::string with_line_endings(const std::string& text) {
    const std::string ending = platform::line_ending();
    if (ending == "\n") return text;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') out += ending;
        else out += c;
    }
    return out;
}
