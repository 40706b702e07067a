/*
 * Renders values for log lines in a Python-like form. quote_text is the one quoting rule, and it
 * is shared by texts, object keys and list entries. py_repr walks nested objects and arrays with
 * its own stack of open containers. It writes scalars through quote_text, py_bool or the library's
 * dump. py_list quotes each name in turn, and none of the functions keeps any state between calls.
 */
#include "core/record_form.h"

#include <cstdio>
#include <vector>

namespace {

// A text the way the log shows it: single quotes, or double quotes when the text holds a single
// quote and no double quote; backslash and the quote escaped; control characters escaped.
std::string quote_text(const std::string& text) {
    const bool has_single = text.find('\'') != std::string::npos;
    const bool has_double = text.find('"') != std::string::npos;
    // Example: it's holds a single quote and no double, so it is wrapped as "it's". A text holding
    // both kinds keeps single quotes and escapes each single quote inside as \'.
    const char quote = (has_single && !has_double) ? '"' : '\'';
    std::string out(1, quote);
    // Reading bytes as unsigned char keeps bytes 0x80 and above out of the control test, so
    // multi-byte UTF-8 text passes through unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c == static_cast<unsigned char>(quote)) {
                    out += '\\';
                    out += static_cast<char>(c);
                } else if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    // Any other control byte becomes \x and two lowercase hex digits, e.g. byte
                    // 0x01 becomes \x01.
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += quote;
    return out;
}

}  // namespace

std::string py_bool(bool value) { return value ? "True" : "False"; }

// Walks the value with a list of open containers instead of calling itself, so a value nested
// however deeply needs no deeper call stack.
std::string py_repr(const nlohmann::ordered_json& value) {
    using json = nlohmann::ordered_json;
    struct Open {
        const json* container;
        json::const_iterator next;
    };
    std::vector<Open> open;
    std::string out;
    const json* item = &value;
    for (;;) {
        if (item != nullptr) {
            switch (item->type()) {
                case json::value_t::object:
                    out += '{';
                    open.push_back({item, item->cbegin()});
                    break;
                case json::value_t::array:
                    out += '[';
                    open.push_back({item, item->cbegin()});
                    break;
                case json::value_t::boolean: out += py_bool(item->get<bool>()); break;
                case json::value_t::null: out += "None"; break;
                case json::value_t::string: out += quote_text(item->get_ref<const std::string&>()); break;
                // Numbers and any remaining type use the library's own JSON text, e.g. 3 or 2.5.
                default: out += item->dump();
            }
            // Clearing item marks the value as written. The steps below then either close a
            // finished container or take its next child.
            item = nullptr;
        }
        // The stack is empty only when the top value was a scalar or the outermost container has
        // just closed, so the text is complete.
        if (open.empty()) return out;
        // innermost is taken afresh on each turn because pushing a child container can reallocate
        // the vector.
        Open& innermost = open.back();
        if (innermost.next == innermost.container->cend()) {
            out += innermost.container->is_object() ? '}' : ']';
            open.pop_back();
            continue;
        }
        // The separator goes before every element but the first, e.g. {'a': 1, 'b': [True, None]}.
        if (innermost.next != innermost.container->cbegin()) out += ", ";
        if (innermost.container->is_object()) {
            out += quote_text(innermost.next.key());
            out += ": ";
        }
        item = &*innermost.next;
        // The iterator moves on before the child is written, so it already points at the next
        // sibling when control comes back to this container.
        ++innermost.next;
    }
}

// Example: {"a", "b"} gives ['a', 'b'], and an empty vector gives [].
std::string py_list(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += quote_text(names[i]);
    }
    return out + "]";
}
