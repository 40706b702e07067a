#pragma once
// How values appear in log lines: booleans True/False, records {'key': value, ...},
// lists ['a', 'b'], texts in single quotes.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

std::string py_bool(bool value);
std::string py_repr(const nlohmann::ordered_json& value);
std::string py_list(const std::vector<std::string>& names);
