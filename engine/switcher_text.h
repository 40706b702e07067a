#pragma once
// Text helpers of the application switchers.
#include <string>
#include <vector>

namespace engine {

// The text without the white space at both ends (the Unicode white-space characters: blanks,
// tabs, line and paragraph separators, no-break and ideographic spaces ...).
std::string strip_white_space(const std::string& utf8);

// The pieces between the commas, each stripped of white space at both ends; empty pieces stay.
std::vector<std::string> split_names(const std::string& utf8);

}  // namespace engine
