// Linux and macOS: the program's standard streams are those of the terminal or the session it was
// started from; nothing to join and nothing to show beyond what is written to them.
#include "platform/program_output.h"

namespace platform {

void attach_parent_console() {}

void show_fatal_error(const std::string&) {}

}  // namespace platform
