/*
 * Queues the guarded function on the application object, so the event loop runs it on the UI
 * thread.
 */
#include "ui/ui_dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>

void post_to_ui(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, guarded(std::move(fn)), Qt::QueuedConnection);
}
