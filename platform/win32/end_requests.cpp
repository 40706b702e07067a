#include "platform/end_requests.h"

namespace platform {

// Windows sends a windowed program none of these signals: the end of a session reaches it as a
// message of the window system, and Task Manager ends a process outright. Nothing to watch.
void on_end_request(std::function<void(const char* name)>) {}

}  // namespace platform
