// A windowed program that meets the close of the console it joined the way the real program
// does: it joins its parent's console, logs with --debug's logging into the given data folder,
// answers a request to end with the program's orderly end (the keyboard quiesced first, then the
// WARNING line naming the request, then the logs flushed), and meanwhile holds a key down with
// the real keyboard device inside a key group, as a typing worker does between a press and its
// release. The group ends once the end has begun, as a real one ends a moment after its press.
// Run by console_test.
//
//   console_close_child DATA_FOLDER EVENT [stuck]
//       sets the named event once the key is down; ends with status 3 when nothing has ended it
//       after 60 s. With "stuck" the orderly end never returns once it has flushed the logs, as
//       when it waits on a console that is going away.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/config.h"
#include "core/logger.h"
#include "core/process_exit.h"
#include "engine/automation_engine.h"
#include "engine/key_group.h"
#include "platform/end_requests.h"
#include "platform/program_output.h"
#include "platform/system.h"

namespace {

// The key the child holds: 'q' goes out as its virtual key, VK 'Q', on the usual layouts.
constexpr char32_t HELD_KEY = U'q';

// Set once the process's end has begun: the key group lets its key go.
HANDLE g_end_begun = nullptr;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    platform::attach_parent_console();
    platform::bind_missing_standard_streams();
    config::init(std::filesystem::path(argv[1]));
    setup_logging(true);
    g_end_begun = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The program's keyboard quiesce, told when it begins.
    set_exit_quiesce([] {
        SetEvent(g_end_begun);
        engine::keyboard_controller().quiesce(std::chrono::milliseconds(500));
    });
    // The program's orderly end (end_on_request), without the controller this child does not have.
    const bool stuck = argc > 3 && std::string(argv[3]) == "stuck";
    platform::on_end_request([stuck](const char* name) {
        quiesce_for_process_end();
        get_logger("__main__")->warn(std::string(name) + " received - stopping automation and ending the process");
        flush_logging();
        if (stuck) Sleep(INFINITE);
    });

    const HANDLE holding = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (!holding) return 4;
    std::thread([holding] {
        engine::KeyGroup group(engine::keyboard_controller());
        group.press(HELD_KEY);
        SetEvent(holding);
        WaitForSingleObject(g_end_begun, INFINITE);
        group.release(HELD_KEY);
    }).detach();
    Sleep(60000);
    return 3;
}
