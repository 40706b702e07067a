// A windowed program (no console of its own) that joins the console it was started from and
// answers requests to end as the real program does, then writes a line on standard output and
// one on standard error through each of the three ways code writes there: the system's standard
// handle, the C runtime's descriptor and its stream. Run by console_test.
//
//   console_child [EVENT]   then waits (up to 60 s) for the named event, writes "still running"
//                           on standard error and ends with status 0
#include <windows.h>

#include <io.h>

#include <cstdio>
#include <string>

#include "platform/end_requests.h"
#include "platform/program_output.h"
#include "platform/system.h"

namespace {

void write_three_ways(const char* name, DWORD std_id, int fd, FILE* stream) {
    const std::string by_handle = std::string(name) + " by handle\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(std_id), by_handle.data(), static_cast<DWORD>(by_handle.size()), &written, nullptr);
    const std::string by_descriptor = std::string(name) + " by descriptor\n";
    _write(fd, by_descriptor.data(), static_cast<unsigned>(by_descriptor.size()));
    std::fprintf(stream, "%s by stream\n", name);
    std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
    platform::attach_parent_console();
    platform::bind_missing_standard_streams();
    platform::on_end_request([](const char* name) { std::fprintf(stderr, "%s ends the program\n", name); });
    write_three_ways("out", STD_OUTPUT_HANDLE, 1, stdout);
    write_three_ways("err", STD_ERROR_HANDLE, 2, stderr);
    if (argc > 1) {
        const HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, argv[1]);
        if (!event || WaitForSingleObject(event, 60000) != WAIT_OBJECT_0) return 3;
        _write(2, "still running\n", 14);
    }
    return 0;
}
