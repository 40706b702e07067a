// The command-line parser on any list of arguments (the input split at NUL bytes). It never
// fails other than by its result; an error always says what was wrong and help or a run says
// nothing; the same arguments always read the same; a run stays a run with debug on when --debug
// comes first, and help stays help whatever follows it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz_check.h"

namespace {

using command_line::Parsed;

bool same(const Parsed& a, const Parsed& b) { return a.kind == b.kind && a.debug == b.debug && a.message == b.message; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::StackDepth stack;
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (size > 0) args.push_back(current);
    if (args.size() > 64) return 0;

    const Parsed parsed = command_line::parse(args);
    fuzz::check(same(parsed, command_line::parse(args)), "the same arguments read differently");
    switch (parsed.kind) {
        case Parsed::Kind::Error: {
            fuzz::check(!parsed.message.empty(), "an error without a message");
            fuzz::check(!parsed.debug, "an error with debug on");
            const std::string prog = command_line::program_name(args.empty() ? "" : args[0]);
            fuzz::check(!prog.empty(), "an empty program name");
            const std::string text = command_line::error_text(prog, parsed.message);
            fuzz::check(text.rfind(command_line::usage_text(prog), 0) == 0, "an error text without the usage line");
            fuzz::check(text.find(prog + ": error: " + parsed.message) != std::string::npos,
                        "an error text without its message");
            break;
        }
        case Parsed::Kind::Help: {
            fuzz::check(parsed.message.empty(), "help with a message");
            std::vector<std::string> more = args;
            more.push_back("--debug");
            fuzz::check(command_line::parse(more).kind == Parsed::Kind::Help, "help lost to a later --debug");
            break;
        }
        case Parsed::Kind::Run: {
            fuzz::check(parsed.message.empty(), "a run with a message");
            std::vector<std::string> more{"--debug"};
            more.insert(more.end(), args.begin(), args.end());
            const Parsed with_debug = command_line::parse(more);
            fuzz::check(with_debug.kind == Parsed::Kind::Run && with_debug.debug, "--debug first did not turn debug on");
            break;
        }
    }
    stack.check();
    return 0;
}
