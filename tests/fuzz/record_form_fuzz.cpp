// The record form of any JSON value (the input, when it parses): formatting never fails, takes a
// bounded stack at any depth, and reads back as a Python literal of exactly the value: the same
// records, keys, lists, texts (quotes and escapes undone), numbers, True, False and None, in the
// same order. Both walks here keep their own stacks, so the check itself holds at any depth.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/record_form.h"
#include "fuzz_check.h"
#include "value_steps.h"

namespace {

using json = nlohmann::ordered_json;
using fuzz::Steps;
using fuzz::steps_of;

// Reads the record form back; fails on anything that is not a Python literal of that shape.
class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    Steps read() {
        Steps out;
        std::vector<char> open;  // '{' or '['
        bool want_value = true;  // a value (or a key inside a record) comes next
        while (true) {
            if (want_value) {
                const char c = peek();
                if (c == '{' || c == '[') {
                    ++pos_;
                    open.push_back(c);
                    out.push_back(std::string(1, c));
                    const char close = c == '{' ? '}' : ']';
                    if (peek() == close) {
                        ++pos_;
                        open.pop_back();
                        out.push_back(std::string(1, close));
                        want_value = false;
                    } else if (c == '{') {
                        read_key(out);
                    }
                    continue;
                }
                read_scalar(out);
                want_value = false;
            }
            if (open.empty()) break;
            const char close = open.back() == '{' ? '}' : ']';
            if (peek() == close) {
                ++pos_;
                open.pop_back();
                out.push_back(std::string(1, close));
                continue;
            }
            expect(", ");
            if (open.back() == '{') read_key(out);
            want_value = true;
        }
        fuzz::check(pos_ == text_.size(), "text after the value's end");
        return out;
    }

private:
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void expect(const char* what) {
        const std::string w(what);
        fuzz::check(text_.compare(pos_, w.size(), w) == 0, "the record form lacks a separator");
        pos_ += w.size();
    }
    void read_key(Steps& out) {
        fuzz::check(peek() == '\'' || peek() == '"', "a record key that is not a text");
        out.push_back("k" + read_text());
        expect(": ");
    }
    std::string read_text() {
        const char quote = text_[pos_++];
        std::string out;
        while (true) {
            fuzz::check(pos_ < text_.size(), "a text without its closing quote");
            const char c = text_[pos_++];
            if (c == quote) return out;
            fuzz::check(c != '\n' && c != '\r' && c != '\t', "a control character left unescaped in a text");
            if (c != '\\') {
                out += c;
                continue;
            }
            fuzz::check(pos_ < text_.size(), "a text ending in a backslash");
            const char e = text_[pos_++];
            switch (e) {
                case '\\': out += '\\'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case '\'':
                case '"': out += e; break;
                case 'x': {
                    fuzz::check(pos_ + 2 <= text_.size(), "a cut \\x escape");
                    out += static_cast<char>(std::stoi(text_.substr(pos_, 2), nullptr, 16));
                    pos_ += 2;
                    break;
                }
                default: fuzz::fail("an unknown escape in a text");
            }
        }
    }
    void read_scalar(Steps& out) {
        const char c = peek();
        if (c == '\'' || c == '"') {
            out.push_back("s" + read_text());
            return;
        }
        for (const char* word : {"True", "False", "None"}) {
            const std::string w(word);
            if (text_.compare(pos_, w.size(), w) == 0) {
                pos_ += w.size();
                out.push_back(w);
                return;
            }
        }
        const std::size_t end = text_.find_first_of(",]}", pos_);
        const std::string number = text_.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_);
        const json parsed = json::parse(number, nullptr, false);
        fuzz::check(!number.empty() && parsed.is_number(), "a value that is no Python literal");
        pos_ += number.size();
        out.push_back("n" + parsed.dump());
    }

    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const json value = json::parse(data, data + size, nullptr, false);
    if (value.is_discarded()) return 0;
    fuzz::StackDepth stack;
    const std::string form = py_repr(value);
    stack.check();
    fuzz::check(Reader(form).read() == steps_of(value), "the record form reads back as another value");
    return 0;
}
