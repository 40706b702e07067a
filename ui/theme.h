#pragma once
// The theme registry: which theme is in force, the live palette and the light or dark appearance
// that follow it, and the themed objects that repaint when it changes. Also the window icon and
// the constants the main screen and the controller share. Everything here runs on the UI thread.
#include <QColor>
#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/config.h"

namespace ui {

// Captions above the three positions of every step slider.
inline constexpr std::array<const char*, 3> INTENSITY_LABELS{"Low", "Med", "High"};

// The main window's sizes in the toolkit's scaled units.
inline constexpr int WINDOW_WIDTH_BASIC = 715;
inline constexpr int WINDOW_HEIGHT_BASIC = 570;
inline constexpr int WINDOW_WIDTH_ADVANCED = 750;
inline constexpr int WINDOW_HEIGHT_ADVANCED = 780;

// The toolkit-wide light or dark look: decides which picture of a light/dark image pair shows and
// how everything the program does not colour itself is drawn.
enum class Appearance { light, dark };

class ThemeRegistry {
public:
    using ApplyAppearance = std::function<void(Appearance)>;

    // live: the palette that set_theme overwrites in place; apply: carries the appearance over to
    // the toolkit (may be empty).
    ThemeRegistry(config::Palette& live, ApplyAppearance apply);

    const std::string& current() const { return current_; }
    Appearance appearance() const { return appearance_; }

    // Stores the name as given; "light" selects the light palette and appearance, every other
    // name the dark ones; then calls every callback in registration order, ignoring their errors.
    // A callback removed during the pass is not called; one added during it runs from the next.
    void set_theme(const std::string& mode);

    // One entry per owner: adding an owner already present changes nothing.
    void add(const void* owner, std::function<void()> callback);
    // Removing an owner that is not present changes nothing.
    void remove(const void* owner);
    bool contains(const void* owner) const;
    std::size_t size() const { return callbacks_.size(); }

    // Back to the start: "dark", dark palette and appearance, no callbacks.
    void reset();

private:
    struct Entry {
        const void* owner;
        std::function<void()> callback;
    };
    void apply(Appearance appearance);

    config::Palette& live_;
    ApplyAppearance apply_;
    std::string current_ = "dark";
    Appearance appearance_ = Appearance::dark;
    std::vector<Entry> callbacks_;
};

// The process-wide registry over config::COLORS(); applies the appearance to the application's
// palette once a QApplication exists.
ThemeRegistry& theme_registry();

std::string get_current_theme();
void set_theme(const std::string& theme_mode);
Appearance appearance_mode();

// The toolkit's look for an appearance: the light or dark palette with the "blue" accent.
void apply_appearance_to_application(Appearance appearance);

// Sets up the theme part once the QApplication exists: the Fusion style for the whole application,
// dark appearance, blue accent, current theme "dark", no callbacks.
void initialise_ui_components();

// A colour role of the live palette, read now.
QColor color(config::Role role);

// Registers obj->on_theme_change() under the object itself (its most-derived address, so two
// base-class pointers of one object are one entry). An object that is a QObject is removed
// automatically when it is destroyed, also when it is named through a base that is not one. The
// call is virtual, so a derived window's override runs.
template <class T>
void register_theme_callback(T* obj, ThemeRegistry& registry = theme_registry()) {
    const void* key;
    QObject* qobject = nullptr;
    if constexpr (std::is_base_of_v<QObject, T>) {
        key = dynamic_cast<const void*>(obj);
        qobject = obj;
    } else if constexpr (std::is_polymorphic_v<T>) {
        key = dynamic_cast<const void*>(obj);
        qobject = dynamic_cast<QObject*>(obj);
    } else {
        key = obj;
    }
    if (registry.contains(key)) return;
    registry.add(key, [obj] { obj->on_theme_change(); });
    if (qobject) {
        ThemeRegistry* reg = &registry;
        QObject::connect(qobject, &QObject::destroyed, [reg, key] { reg->remove(key); });
    }
}

template <class T>
void unregister_theme_callback(T* obj, ThemeRegistry& registry = theme_registry()) {
    if constexpr (std::is_polymorphic_v<T>) {
        registry.remove(dynamic_cast<const void*>(obj));
    } else {
        registry.remove(obj);
    }
}

// A free function is its own identity.
void register_theme_callback(void (*fn)(), ThemeRegistry& registry = theme_registry());
void unregister_theme_callback(void (*fn)(), ThemeRegistry& registry = theme_registry());

// Sets the window's icon from "icon_<theme>.ico" in folder (the program's own folder unless
// given), else from "icon.ico" there; without a theme the current one is taken. A file that exists
// but cannot be read, or no file at all, leaves the window's icon as it was; a name holding a path
// separator never leads out of the folder (icon.ico is taken). Never throws, never logs.
void set_window_icon(QWidget* window, const std::optional<std::string>& theme = std::nullopt,
                     const std::optional<QString>& folder = std::nullopt);

}  // namespace ui
