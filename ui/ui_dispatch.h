#pragma once
// Hands work to the UI thread; errors stay out of Qt's event loop (see ui/kit/guarded.h).
#include <functional>

#include "ui/kit/guarded.h"

// Queues fn (guarded) onto the UI thread from any thread; it runs once the event loop runs, after
// what this thread queued before. Never waits. Dropped when no application object exists.
void post_to_ui(std::function<void()> fn);
