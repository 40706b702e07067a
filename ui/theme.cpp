/*
 * Keeps one process-wide ThemeRegistry that stores the theme name, writes the matching palette
 * into the live palette and passes a light or dark look to the application, then runs each owner's
 * callback. set_theme and reset both go through the private apply, and the free functions forward
 * to the shared registry. The colour lookup and the icon helper read the registry's current state
 * each time they are called.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPalette>
#include <QStyle>

#include <algorithm>

namespace ui {

ThemeRegistry::ThemeRegistry(config::Palette& live, ApplyAppearance apply)
    : live_(live), apply_(std::move(apply)) {}

void ThemeRegistry::apply(Appearance appearance) {
    // Stored before apply_ runs, so appearance() reports the requested look even when apply_ is
    // empty or throws.
    appearance_ = appearance;
    if (apply_) {
        try {
            apply_(appearance);
        } catch (...) {
        }
    }
}

void ThemeRegistry::set_theme(const std::string& mode) {
    current_ = mode;
    const bool light = mode == "light";
    // Assigns through the reference, so every reader of the live palette sees the new colours
    // without rebinding anything.
    live_ = light ? config::COLORS_LIGHT : config::COLORS_DARK;
    apply(light ? Appearance::light : Appearance::dark);

    // A snapshot: callbacks may add or remove entries while the pass runs.
    const std::vector<Entry> pass = callbacks_;
    for (const Entry& entry : pass) {
        // Skips an owner that an earlier callback removed in this pass. An owner removed and added
        // again during the pass still runs its old callback from the snapshot.
        if (!contains(entry.owner)) continue;
        try {
            entry.callback();
        } catch (...) {
        }
    }
}

void ThemeRegistry::add(const void* owner, std::function<void()> callback) {
    // The first callback for an owner is kept. A later add for the same owner is ignored, not
    // replaced.
    if (contains(owner)) return;
    callbacks_.push_back({owner, std::move(callback)});
}

void ThemeRegistry::remove(const void* owner) {
    // Erase-remove drops every entry with this owner. Because add keeps one entry per owner, that
    // is at most one.
    callbacks_.erase(std::remove_if(callbacks_.begin(), callbacks_.end(),
                                    [owner](const Entry& e) { return e.owner == owner; }),
                     callbacks_.end());
}

bool ThemeRegistry::contains(const void* owner) const {
    return std::any_of(callbacks_.begin(), callbacks_.end(), [owner](const Entry& e) { return e.owner == owner; });
}

void ThemeRegistry::reset() {
    callbacks_.clear();
    current_ = "dark";
    live_ = config::COLORS_DARK;
    // Also re-applies the dark look, so the application palette matches the reset state.
    apply(Appearance::dark);
}

ThemeRegistry& theme_registry() {
    // Never freed: widgets may unregister while the process ends.
    static ThemeRegistry* registry = new ThemeRegistry(config::COLORS(), apply_appearance_to_application);
    return *registry;
}

std::string get_current_theme() { return theme_registry().current(); }
void set_theme(const std::string& theme_mode) { theme_registry().set_theme(theme_mode); }
Appearance appearance_mode() { return theme_registry().appearance(); }

namespace {

// The "blue" accent of selections, focus frames and links in both looks.
const QColor ACCENT_LIGHT("#1F6AA5");
const QColor ACCENT_DARK("#3B8ED0");

// Starts from a default QPalette, so roles not set here keep their defaults. setColor(role,
// colour) fills every colour group, and the loop below then overrides three text roles for the
// Disabled group only.
QPalette palette_for(Appearance appearance) {
    QPalette p;
    const bool light = appearance == Appearance::light;
    const QColor window = light ? QColor("#F2F2F2") : QColor("#1E1E1E");
    const QColor base = light ? QColor("#FFFFFF") : QColor("#121212");
    const QColor alternate = light ? QColor("#F7F7F7") : QColor("#262626");
    const QColor text = light ? QColor("#000000") : QColor("#FFFFFF");
    const QColor button = light ? QColor("#E6E6E6") : QColor("#2B2B2B");
    const QColor disabled = light ? QColor("#A0A0A0") : QColor("#6E6E6E");
    const QColor accent = light ? ACCENT_LIGHT : ACCENT_DARK;

    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, alternate);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor("#FF0000"));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, QColor("#FFFFFF"));
    p.setColor(QPalette::Link, accent);
    // darker(120) divides the accent's brightness by 1.2, so a value of 120 becomes 100.
    p.setColor(QPalette::LinkVisited, accent.darker(120));
    p.setColor(QPalette::Light, light ? QColor("#FFFFFF") : QColor("#3A3A3A"));
    p.setColor(QPalette::Midlight, light ? QColor("#EDEDED") : QColor("#333333"));
    p.setColor(QPalette::Mid, light ? QColor("#BDBDBD") : QColor("#242424"));
    p.setColor(QPalette::Dark, light ? QColor("#8C8C8C") : QColor("#161616"));
    p.setColor(QPalette::Shadow, QColor("#000000"));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

}  // namespace

void apply_appearance_to_application(Appearance appearance) {
    // Returns without change when there is no application object or it is only a QCoreApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QApplication::setPalette(palette_for(appearance));
}

// The name check skips setStyle when the style is already Fusion. Setting it again would replace
// the style object and repolish every widget.
void initialise_ui_components() {
    // One style on every system, so that palettes and metrics behave alike.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        app && QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStringLiteral("Fusion"));
    // Drops every callback, so objects registered before this call must register again.
    theme_registry().reset();
}

// Reads and parses the stored string on every call, so the result follows set_theme at once. A
// string QColor cannot parse gives an invalid colour.
QColor color(config::Role role) { return QColor(QString::fromStdString(config::COLORS()[role])); }

void register_theme_callback(void (*fn)(), ThemeRegistry& registry) {
    // The function's own address is the key, so registering the same function twice leaves one
    // entry.
    registry.add(reinterpret_cast<const void*>(fn), fn);
}

void unregister_theme_callback(void (*fn)(), ThemeRegistry& registry) {
    registry.remove(reinterpret_cast<const void*>(fn));
}

void set_window_icon(QWidget* window, const std::optional<std::string>& theme, const std::optional<QString>& folder) {
    if (!window) return;
    try {
        const std::string name = theme ? *theme : get_current_theme();
        const QDir dir(folder ? *folder : QCoreApplication::applicationDirPath());
        QString path;
        // The name only ever forms a file name in the program's folder.
        if (name.find_first_of("/\\") == std::string::npos)
            path = dir.filePath(QString::fromStdString("icon_" + name + ".ico"));
        if (path.isEmpty() || !QFileInfo::exists(path)) path = dir.filePath(QStringLiteral("icon.ico"));
        if (!QFileInfo::exists(path)) return;
        const QIcon icon(path);
        // An unreadable file would otherwise replace the window's icon with an empty one.
        if (icon.availableSizes().isEmpty()) return;
        window->setWindowIcon(icon);
    } catch (...) {
    }
}

}  // namespace ui
