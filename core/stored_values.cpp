/*
 * Turns loosely typed stored JSON into the bool, int and string that callers need. Every
 * unexpected type gets a fixed fallback instead of an exception. Each function is a single switch
 * on the stored type, and none keeps any state.
 */
#include "core/stored_values.h"

#include <climits>
#include <cmath>

bool truthy(const nlohmann::ordered_json& value) {
    using json = nlohmann::ordered_json;
    switch (value.type()) {
        case json::value_t::boolean: return value.get<bool>();
        case json::value_t::number_integer: return value.get<std::int64_t>() != 0;
        case json::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
        // 0.0 and -0.0 read as false. NaN compares unequal to zero, so it reads as true.
        case json::value_t::number_float: return value.get<double>() != 0.0;
        case json::value_t::string: return !value.get_ref<const std::string&>().empty();
        case json::value_t::array:
        case json::value_t::object: return !value.empty();
        case json::value_t::binary: return !value.get_binary().empty();
        default: return false;
    }
}

int level_value(const nlohmann::ordered_json& value) {
    using json = nlohmann::ordered_json;
    switch (value.type()) {
        case json::value_t::boolean: return value.get<bool>() ? 1 : 0;
        case json::value_t::number_integer: {
            auto n = value.get<std::int64_t>();
            // Integers outside the int range fall back to 2 rather than being truncated, e.g.
            // 5000000000 reads as 2.
            return (n >= INT_MIN && n <= INT_MAX) ? static_cast<int>(n) : 2;
        }
        case json::value_t::number_unsigned: {
            auto n = value.get<std::uint64_t>();
            return n <= static_cast<std::uint64_t>(INT_MAX) ? static_cast<int>(n) : 2;
        }
        case json::value_t::number_float: {
            double d = value.get<double>();
            // Example: 1.0 reads as 1, while 1.5, NaN or infinity read as 2. The range check keeps
            // the cast to int defined.
            if (std::isfinite(d) && d == std::floor(d) && d >= INT_MIN && d <= INT_MAX) return static_cast<int>(d);
            return 2;
        }
        default: return 2;
    }
}

std::string theme_value(const nlohmann::ordered_json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}
