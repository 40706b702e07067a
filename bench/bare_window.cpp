// The benchmark's baseline: a bare Qt Widgets window of the main window's basic size with one
// label, so that the figures of the program can be read against what Qt itself costs.
// Usage: bench_bare_window [TITLE]
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/theme.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Bare window"));
    window.setFixedSize(ui::WINDOW_WIDTH_BASIC, ui::WINDOW_HEIGHT_BASIC);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Bare window"), &window), 0, Qt::AlignCenter);
    window.show();
    return QApplication::exec();
}
