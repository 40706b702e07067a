#pragma once
// Text operations that need the system's Unicode tables.
#include <string>

namespace platform {

// The full Unicode lower-case form of UTF-8 text: every character takes its lower-case mapping
// (U+0130 becomes "i" followed by U+0307), whatever the user's locale. Bytes that are not valid
// UTF-8 pass through unchanged.
std::string lower_text(const std::string& utf8);

}  // namespace platform
