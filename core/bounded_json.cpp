#include "core/bounded_json.h"

#include <stdexcept>

namespace {

using json = nlohmann::ordered_json;

// Builds the value from the parser's events, as the library's own builder does (a repeated key
// keeps its first place and its last value), without ever holding more than max_depth levels.
// The parser itself keeps its state in a list, not on the call stack, so the text's depth costs
// only that list.
class BoundedBuilder {
public:
    BoundedBuilder(BoundedJson& out, std::size_t max_depth) : out_(out), max_depth_(max_depth) {}

    bool null() { return add(json(nullptr)); }
    bool boolean(bool v) { return add(json(v)); }
    bool number_integer(json::number_integer_t v) { return add(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return add(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return add(json(v)); }
    bool string(json::string_t& v) { return add(json(std::move(v))); }
    bool binary(json::binary_t& v) { return add(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& k) {
        if (skipping_ > 0) return true;
        if (open_.size() == 1) top_key_ = k;
        key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        throw std::runtime_error(error.what());
    }

private:
    bool add(json value) {
        if (skipping_ > 0) return true;
        if (open_.empty()) {
            out_.value = std::move(value);
        } else {
            place(std::move(value));
        }
        return true;
    }

    // Puts value into the innermost open container and returns where it now lives. Earlier
    // siblings may move; the open containers themselves do not.
    json* place(json value) {
        json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }

    bool open(json container) {
        if (skipping_ > 0) {
            ++skipping_;
            return true;
        }
        if (open_.size() >= max_depth_) {
            skipping_ = 1;
            too_deep_ = true;
            return true;
        }
        if (open_.empty()) {
            out_.value = std::move(container);
            open_.push_back(&out_.value);
        } else {
            open_.push_back(place(std::move(container)));
        }
        return true;
    }

    bool close() {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        open_.pop_back();
        // A member of the top-level record has ended: drop it when part of it was too deep.
        if (open_.size() == 1 && too_deep_ && out_.value.is_object()) {
            out_.value.erase(top_key_);
            out_.left_out.push_back(top_key_);
            too_deep_ = false;
        }
        return true;
    }

    BoundedJson& out_;
    const std::size_t max_depth_;
    std::vector<json*> open_;  // the containers being filled, outermost first
    std::size_t skipping_ = 0;  // levels inside a container too deep to build
    bool too_deep_ = false;     // the current top-level member holds such a container
    std::string key_;
    std::string top_key_;
};

}  // namespace

BoundedJson parse_bounded_json(const std::string& text, std::size_t max_depth) {
    BoundedJson out;
    BoundedBuilder builder(out, max_depth);
    json::sax_parse(text, &builder);
    return out;
}
