#include "app/command_line.h"

#include <optional>

#include "core/record_form.h"

namespace command_line {
namespace {

enum class Option { Help, Debug };

struct LongOption {
    const char* name;
    Option option;
};

constexpr LongOption LONG_OPTIONS[] = {{"--help", Option::Help}, {"--debug", Option::Debug}};

// How an option is named in an error about it.
std::string option_label(Option option) {
    return option == Option::Help ? "-h/--help" : "--debug";
}

Parsed error(std::string message) {
    Parsed p;
    p.kind = Parsed::Kind::Error;
    p.message = std::move(message);
    return p;
}

// The long options that a "--name" (the part before any "=") stands for: the one it names in
// full, else every option it is a prefix of.
std::vector<const LongOption*> long_matches(const std::string& name) {
    std::vector<const LongOption*> matches;
    for (const LongOption& o : LONG_OPTIONS) {
        if (name == o.name) return {&o};
        if (std::string(o.name).compare(0, name.size(), name) == 0) matches.push_back(&o);
    }
    return matches;
}

bool is_long_option(const std::string& arg) { return arg.size() > 2 && arg.compare(0, 2, "--") == 0; }

std::string long_name(const std::string& arg) { return arg.substr(0, arg.find('=')); }

Parsed ignored_value(Option option, const std::string& value) {
    return error("argument " + option_label(option) + ": ignored explicit argument " +
                 py_repr(nlohmann::ordered_json(value)));
}

}  // namespace

Parsed parse(const std::vector<std::string>& args) {
    // Every option is named before any is acted on, so an ambiguous one is an error even after
    // the help option.
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (!is_long_option(arg)) continue;
        const auto matches = long_matches(long_name(arg));
        if (matches.size() > 1) {
            std::string names;
            for (const LongOption* o : matches) names += std::string(names.empty() ? "" : ", ") + o->name;
            return error("ambiguous option: " + arg + " could match " + names);
        }
    }

    Parsed result;
    std::vector<std::string> unrecognised;
    bool options_ended = false;

    for (const std::string& arg : args) {
        if (options_ended) {
            unrecognised.push_back(arg);
            continue;
        }
        if (arg == "--") {
            // Everything from here on is an argument, and the program takes none.
            options_ended = true;
            unrecognised.push_back(arg);
            continue;
        }
        if (is_long_option(arg)) {
            const auto eq = arg.find('=');
            std::optional<std::string> value;
            if (eq != std::string::npos) value = arg.substr(eq + 1);

            const auto matches = long_matches(long_name(arg));
            if (matches.empty()) {
                unrecognised.push_back(arg);
                continue;
            }
            const Option option = matches.front()->option;
            if (value) return ignored_value(option, *value);
            if (option == Option::Help) {
                result.kind = Parsed::Kind::Help;
                return result;
            }
            result.debug = true;
            continue;
        }
        if (arg.size() >= 2 && arg.compare(0, 2, "-h") == 0) {
            // "-h" may be repeated in one cluster ("-hh"); anything else after it is a value the
            // help option does not take.
            std::string rest = arg.substr(2);
            if (!rest.empty() && rest.front() == '=') {
                rest.erase(0, 1);
                if (rest.empty()) return ignored_value(Option::Help, rest);
            }
            const auto other = rest.find_first_not_of('h');
            if (other != std::string::npos) return ignored_value(Option::Help, rest.substr(other));
            result.kind = Parsed::Kind::Help;
            return result;
        }
        unrecognised.push_back(arg);
    }

    if (!unrecognised.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < unrecognised.size(); ++i) joined += (i == 0 ? "" : " ") + unrecognised[i];
        return error("unrecognized arguments: " + joined);
    }
    return result;
}

std::string program_name(const std::string& argv0) {
    const auto slash = argv0.find_last_of("/\\");
    std::string name = slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
    return name.empty() ? "glidestone" : name;
}

std::string usage_text(const std::string& prog) {
    return "usage: " + prog + " [-h] [--debug]\n";
}

std::string help_text(const std::string& prog) {
    return usage_text(prog) +
           "\n"
           "Nudgewell - Automated input simulation\n"
           "\n"
           "options:\n"
           "  -h, --help  show this help message and exit\n"
           "  --debug     Enable debug logging (logs to file and console)\n";
}

std::string error_text(const std::string& prog, const std::string& message) {
    return usage_text(prog) + prog + ": error: " + message + "\n";
}

}  // namespace command_line
