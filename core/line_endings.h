#pragma once
#include <string>

// Text as a file of this system holds it: every line break in the system's line ending.
std::string with_line_endings(const std::string& text);
