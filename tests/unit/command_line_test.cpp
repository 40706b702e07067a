// The command line is read as the argparse family reads it: prefixes, help first, unrecognised
// arguments reported together, no value for a flag.
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

using command_line::Parsed;
using Kind = Parsed::Kind;

struct Row {
    std::vector<std::string> args;
    Kind kind;
    bool debug;
    std::string message;
};

std::string show(const std::vector<std::string>& args) {
    std::string s = "[";
    for (const auto& a : args) s += (s.size() > 1 ? " " : "") + a;
    return s + "]";
}

TEST(CommandLine, ReadsOptionsAsTheArgparseFamilyDoes) {
    const std::vector<Row> rows = {
        {{}, Kind::Run, false, ""},
        {{"--debug"}, Kind::Run, true, ""},
        {{"--deb"}, Kind::Run, true, ""},
        {{"--d"}, Kind::Run, true, ""},
        {{"--debug", "--debug"}, Kind::Run, true, ""},
        {{"-h"}, Kind::Help, false, ""},
        {{"--help"}, Kind::Help, false, ""},
        {{"--he"}, Kind::Help, false, ""},
        {{"--h"}, Kind::Help, false, ""},
        {{"--debug", "-h"}, Kind::Help, false, ""},
        // Help wins over unrecognised arguments wherever it stands.
        {{"--bogus", "--help"}, Kind::Help, false, ""},
        {{"x", "-h", "y"}, Kind::Help, false, ""},
        {{"--bogus"}, Kind::Error, false, "unrecognized arguments: --bogus"},
        {{"x"}, Kind::Error, false, "unrecognized arguments: x"},
        {{"--bogus", "x"}, Kind::Error, false, "unrecognized arguments: --bogus x"},
        {{"--debug", "x", "--debug"}, Kind::Error, false, "unrecognized arguments: x"},
        // Empty arguments are arguments too, each in its place in the list.
        {{"", "x"}, Kind::Error, false, "unrecognized arguments:  x"},
        {{"x", "", "y"}, Kind::Error, false, "unrecognized arguments: x  y"},
        {{"-"}, Kind::Error, false, "unrecognized arguments: -"},
        {{"-x"}, Kind::Error, false, "unrecognized arguments: -x"},
        {{"-d"}, Kind::Error, false, "unrecognized arguments: -d"},
        {{"--debugx"}, Kind::Error, false, "unrecognized arguments: --debugx"},
        {{"---debug"}, Kind::Error, false, "unrecognized arguments: ---debug"},
        // Toolkit options are not the program's options.
        {{"-platform", "offscreen"}, Kind::Error, false, "unrecognized arguments: -platform offscreen"},
        {{"--debug=1"}, Kind::Error, false, "argument --debug: ignored explicit argument '1'"},
        {{"--deb=yes"}, Kind::Error, false, "argument --debug: ignored explicit argument 'yes'"},
        // A value given to a flag is an error at once, before a later help option is reached...
        {{"--debug=1", "--help"}, Kind::Error, false, "argument --debug: ignored explicit argument '1'"},
        // ...while a help option before it has already won.
        {{"--help", "--debug=1"}, Kind::Help, false, ""},
        {{"-hx"}, Kind::Error, false, "argument -h/--help: ignored explicit argument 'x'"},
        // The help option takes no value either, by its full name or a prefix; the value is
        // refused before the help would be shown.
        {{"--help=x"}, Kind::Error, false, "argument -h/--help: ignored explicit argument 'x'"},
        {{"--he=1"}, Kind::Error, false, "argument -h/--help: ignored explicit argument '1'"},
        {{"--help="}, Kind::Error, false, "argument -h/--help: ignored explicit argument ''"},
        {{"--debug", "--h=x"}, Kind::Error, false, "argument -h/--help: ignored explicit argument 'x'"},
        {{"--help=x", "--help"}, Kind::Error, false, "argument -h/--help: ignored explicit argument 'x'"},
        {{"x", "--", "--help"}, Kind::Error, false, "unrecognized arguments: x -- --help"},
        {{"--=x"}, Kind::Error, false, "ambiguous option: --=x could match --help, --debug"},
        // Every option is named before any is acted on: an ambiguous one fails even after help...
        {{"--help", "--=x"}, Kind::Error, false, "ambiguous option: --=x could match --help, --debug"},
        {{"--debug=1", "--="}, Kind::Error, false, "ambiguous option: --= could match --help, --debug"},
        // ...but not once "--" has ended the options.
        {{"-h", "--", "--=x"}, Kind::Help, false, ""},
        {{"--", "--=x"}, Kind::Error, false, "unrecognized arguments: -- --=x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(show(row.args));
        const Parsed p = command_line::parse(row.args);
        EXPECT_EQ(p.kind, row.kind);
        if (row.kind == Kind::Run) {
            EXPECT_EQ(p.debug, row.debug);
        }
        if (row.kind == Kind::Error) {
            EXPECT_EQ(p.message, row.message);
        }
    }
}

TEST(CommandLine, TextsNameTheProgramAsItWasStarted) {
    EXPECT_EQ(command_line::program_name("/opt/nudgewell/glidestone"), "glidestone");
    EXPECT_EQ(command_line::program_name("C:\\Program Files\\Nudgewell\\glidestone.exe"), "glidestone.exe");
    EXPECT_EQ(command_line::program_name(""), "glidestone");

    EXPECT_EQ(command_line::help_text("glidestone"),
              "usage: glidestone [-h] [--debug]\n"
              "\n"
              "Nudgewell - Automated input simulation\n"
              "\n"
              "options:\n"
              "  -h, --help  show this help message and exit\n"
              "  --debug     Enable debug logging (logs to file and console)\n");
    EXPECT_EQ(command_line::error_text("glidestone", "unrecognized arguments: --bogus x"),
              "usage: glidestone [-h] [--debug]\n"
              "glidestone: error: unrecognized arguments: --bogus x\n");
}

}  // namespace
