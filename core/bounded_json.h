#pragma once
// Reads JSON text whose nesting has a bound. A hand-edited file may nest a value thousands of
// levels deep; every later walk over the value (the record form, the writer, a copy) would then
// need as deep a call stack. Such a value is never built: the member of the top-level record that
// holds it is left out, and the rest of the record is read as usual.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

struct BoundedJson {
    nlohmann::ordered_json value;
    // Members of the top-level record left out because their value nests too deeply, in the order
    // they appear.
    std::vector<std::string> left_out;
};

// max_depth counts objects and arrays, the outermost included. Throws std::runtime_error with
// the parser's message when the text is not JSON.
BoundedJson parse_bounded_json(const std::string& text, std::size_t max_depth);
