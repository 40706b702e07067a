#pragma once
// The one way the process ends once any thread runs: quiesce the keyboard (so no synthetic key is
// left held), flush the logs and standard streams, then end at once without static destructors.
#include <functional>

// Called by terminate_process first, before the logs are flushed, so that what the wait itself
// logs reaches the outputs too; the engine installs the keyboard quiesce here. Set once, at
// start-up.
void set_exit_quiesce(std::function<void()> quiesce);

// The keyboard quiesce alone (what set_exit_quiesce installed; nothing when none was). For an end
// that must have the keys settled before anything that may wait on an outside reader (the
// console, the log file, a message box) and flushes the logs itself afterwards. It runs once per
// process: a later call, terminate_process's among them, waits until that one has finished and
// then returns.
void quiesce_for_process_end();

// What terminate_process does before the process ends: quiesce the keyboard, flush the logs and
// the standard streams.
void prepare_process_end();

[[noreturn]] void terminate_process(int code);
