#pragma once
// A JSON value as the flat list of its steps, walked with a stack of its own (so that values of
// any depth can be compared without recursion).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fuzz {

// One step of a value, in order: "{", "[", "}", "]", "k<key>", "s<text>", "n<number>", "True",
// "False", "None".
using Steps = std::vector<std::string>;

inline Steps steps_of(const nlohmann::ordered_json& value) {
    using json = nlohmann::ordered_json;
    Steps out;
    struct Open {
        const json* container;
        json::const_iterator next;
    };
    std::vector<Open> open;
    auto visit = [&](const json& v) {
        switch (v.type()) {
            case json::value_t::object:
            case json::value_t::array:
                out.push_back(v.is_object() ? "{" : "[");
                open.push_back({&v, v.cbegin()});
                break;
            case json::value_t::string: out.push_back("s" + v.get<std::string>()); break;
            case json::value_t::boolean: out.push_back(v.get<bool>() ? "True" : "False"); break;
            case json::value_t::null: out.push_back("None"); break;
            default: out.push_back("n" + v.dump()); break;
        }
    };
    visit(value);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.container->cend()) {
            out.push_back(top.container->is_object() ? "}" : "]");
            open.pop_back();
            continue;
        }
        const json::const_iterator item = top.next++;
        if (top.container->is_object()) out.push_back("k" + item.key());
        visit(*item);
    }
    return out;
}

}  // namespace fuzz
