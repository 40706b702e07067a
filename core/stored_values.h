#pragma once
// Typed reads of values taken from the preferences file. A hand-edited value of the wrong type
// never throws: switches are read by their truth value, a level that is not a whole number reads
// as 2 (High), a theme that is not a text reads as an unknown theme.
#include <nlohmann/json.hpp>

#include <string>

// false, 0, 0.0, "", null, [] and {} are false; everything else is true.
bool truthy(const nlohmann::ordered_json& value);
// Whole numbers as they are (true/false as 1/0, a float equal to a whole number as that number);
// anything else 2.
int level_value(const nlohmann::ordered_json& value);
// A text as stored; anything else the unknown name "" (callers treat it as dark).
std::string theme_value(const nlohmann::ordered_json& value);
