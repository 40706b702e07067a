#pragma once
// The one way the process ends once any thread runs: quiesce the keyboard (so no synthetic key is
// left held), flush the logs and standard streams, then end at once without static destructors.
#include <functional>

// Called by terminate_process first, before the logs are flushed, so that what the wait itself
// logs reaches the outputs too; the engine installs the keyboard quiesce here. Set once, at
// start-up.
void set_exit_quiesce(std::function<void()> quiesce);

// What terminate_process does before the process ends: quiesce the keyboard, flush the logs and
// the standard streams. For an end that the caller then brings about itself (by a signal).
void prepare_process_end();

[[noreturn]] void terminate_process(int code);
