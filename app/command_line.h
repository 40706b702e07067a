#pragma once
// The command line of glidestone: `--debug` and `-h`/`--help`, read the way the argparse family
// reads options: a long option may be shortened to any unambiguous prefix, options are taken left
// to right, the help option wins over arguments that are not recognised (those are collected and
// reported together at the end), and an option that takes no value rejects one given with "=".
#include <string>
#include <vector>

namespace command_line {

struct Parsed {
    enum class Kind { Run, Help, Error };
    Kind kind = Kind::Run;
    bool debug = false;
    // For Error: the message after "<prog>: error: ".
    std::string message;
};

// Reads the arguments that follow the program name.
Parsed parse(const std::vector<std::string>& args);

// The program's name as the texts show it: the last part of argv[0] ("glidestone" when empty).
std::string program_name(const std::string& argv0);

// "usage: <prog> [-h] [--debug]" and a line end.
std::string usage_text(const std::string& prog);
// The whole help text written to standard output by the help option.
std::string help_text(const std::string& prog);
// The text written to standard error for a usage error: the usage line, then
// "<prog>: error: <message>".
std::string error_text(const std::string& prog, const std::string& message);

}  // namespace command_line
