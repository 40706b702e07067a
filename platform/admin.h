#pragma once
// Whether the process runs with administrator rights.

namespace platform {

// On Windows the shell's IsUserAnAdmin answer; any failure (the library or the function is
// missing, the call fails) counts as not. False on every other system: root on a POSIX system is
// not what the Windows set-up wizard asks about.
bool is_admin();

}  // namespace platform
