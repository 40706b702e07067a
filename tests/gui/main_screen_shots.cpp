// Renders the main screen as a person sees it, under a real X server: for one system's variant,
// dark basic, dark basic running, dark advanced (the Advanced Mode switch clicked), light advanced
// (the theme button clicked) and light basic (the switch clicked again), each saved as a PNG.
// With --check, colour probes at known points of every picture must hold, else the exit status is
// 1.
//
// Usage: main_screen_shots --os Windows|Darwin|Linux --out FOLDER [--assets FOLDER] [--check]
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "engine/automation_state.h"
#include "ui/kit/button.h"
#include "ui/kit/step_slider.h"
#include "ui/kit/toggle_switch.h"
#include "ui/main_screen.h"
#include "ui/setting_row.h"
#include "ui/settings_card.h"
#include "ui/snap_slider.h"
#include "ui/theme.h"
#include "ui/theme_toggle_button.h"

namespace {

using config::Role;

// Command-line choices with their defaults: Linux as the system, the current folder for output,
// and an empty assets path, which keeps the production asset folder. With check off, failed probes
// are still printed but the exit status stays 0.
struct Options {
    std::string os = "Linux";
    QString out = QStringLiteral(".");
    QString assets;
    bool check = false;
};

// The fixture: mouse, clicks, tabs and keyboard on; levels 2, 1, 0, 1, 2, 1 in row order.
void fill_state(AutomationState& state) {
    // The scrolling row is stored at level 0, Low. The advanced-view probe relies on this, because
    // at Low the right end of that row's slider track is unfilled.
    state.load_settings(nlohmann::ordered_json::parse(R"({
        "enable_mouse_movement": true, "enable_clicks": true, "enable_scrolling": false,
        "switch_tabs": true, "switch_apps": false, "enable_keyboard_activity": true,
        "mouse_intensity": 2, "click_intensity": 1, "scroll_intensity": 0,
        "tab_intensity": 1, "app_intensity": 2, "keyboard_intensity": 1})"));
}

// Layout passes can queue further layout requests, for example after a view switch resizes the
// host. Flushing them and the other posted events several times carries those changes through, so
// the geometry is final before a picture is grabbed.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Takes and checks the pictures of one host window. It keeps references to the options, the host
// and the screen, which must outlive it, and counts the failed probes across every picture it
// takes.
class Shots {
public:
    Shots(const Options& options, QWidget& host, ui::MainScreen& screen)
        : options_(options), host_(host), screen_(screen) {}

    // Saves the host's picture as name.png and runs the probes on it.
    void take(const std::string& name, bool running) {
        settle();
        // After the layout settles, this short wait lets the repaints it triggered land before the
        // grab.
        QTest::qWait(50);
        const QImage image = host_.grab().toImage();
        const QString file = QDir(options_.out).filePath(QString::fromStdString(name) + ".png");
        if (!image.save(file)) failure(name, "cannot write " + file.toStdString());
        // On a high-DPI screen the grabbed image is ratio times the window's logical size, so
        // every probe point is scaled. With ratio 2, logical point (4, 4) is read at pixel (8, 8).
        const double ratio = host_.devicePixelRatioF();
        // Maps a point given in w's own coordinates into the host, then into image pixels, and
        // reads the colour there.
        auto at = [&](QWidget* w, QPoint p) {
            const QPoint h = w->mapTo(&host_, p);
            return QColor(image.pixel(static_cast<int>(h.x() * ratio), static_cast<int>(h.y() * ratio)));
        };
        // Compares exactly against the role's colour in the theme current at the call. The same
        // probe therefore follows the switch from dark to light between shots.
        auto expect = [&](const std::string& what, QColor seen, Role role) {
            if (seen != ui::color(role))
                failure(name, what + " is " + seen.name().toStdString() + ", not " + config::role_name(role) + " " +
                                  ui::color(role).name().toStdString());
        };

        // A mismatch here would mean the probe coordinates below no longer land where they are
        // meant to.
        if (image.size() != host_.size() * ratio) failure(name, "the picture's size is not the window's");
        // Four pixels in from the corner lies in the screen's outer margin, where only the window
        // background shows.
        expect("the background", at(&host_, {4, 4}), Role::bg_primary);
        kit::Button* button = screen_.toggle_btn;
        // Six pixels in from the left at mid-height lands inside the button's fill, clear of its
        // border and centred text. The running look is filled with the error role.
        expect("the Start/End button's fill", at(button, {6, button->height() / 2}),
               running ? Role::error : Role::button_bg);
        ui::SettingsCard* card = screen_.settings_card;
        expect("the settings card's inside", at(card, {8, card->height() / 2}), Role::bg_secondary);
        // A card or button partly beyond the window edge counts as clipped even if its probed
        // pixel looked right.
        if (!inside(button) || !inside(card)) failure(name, "the left column is clipped");
        // The view is read from the screen itself, so the same method serves every shot whatever
        // clicks came before.
        const bool advanced = screen_.advanced_mode->get();
        if (advanced) {
            // The scrolling row shows Low: the track's right end is bare.
            kit::StepSlider* slider = screen_.setting_rows.at("enable_scrolling")->intensity_slider()->slider();
            if (!slider->isVisible()) failure(name, "the row sliders are hidden in the advanced view");
            expect("a row slider's track", at(slider, {slider->width() - 6, slider->height() / 2}), Role::bg_input);
            if (screen_.activity_level_frame->isVisible()) failure(name, "the Activity Level shows in the advanced view");
        } else if (!screen_.activity_level_frame->isVisible()) {
            failure(name, "no Activity Level in the basic view");
        }
        // Prints one line per picture, with its path and pixel size, whether or not its probes
        // passed.
        std::printf("%s: %dx%d\n", file.toLocal8Bit().constData(), image.width(), image.height());
    }

    int failures() const { return failures_; }

private:
    // Maps w's top-left corner into the host. The whole rectangle must lie in the host's
    // rectangle, so a widget that crosses any edge fails.
    bool inside(QWidget* w) const {
        const QRect r(w->mapTo(&host_, QPoint(0, 0)), w->size());
        return host_.rect().contains(r);
    }

    // Only counts and reports; the remaining probes and shots still run, so one run lists every
    // failure.
    void failure(const std::string& shot, const std::string& what) {
        ++failures_;
        std::fprintf(stderr, "FAIL %s %s: %s\n", options_.os.c_str(), shot.c_str(), what.c_str());
    }

    const Options& options_;
    QWidget& host_;
    ui::MainScreen& screen_;
    int failures_ = 0;
};

// Clicks four pixels inside the right edge at mid-height rather than at the centre.
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() - 4, w->height() / 2)); }

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it. A flag given last gets an empty string
        // instead of reading past argv.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--os") options.os = value();
        else if (arg == "--out") options.out = QString::fromStdString(value());
        else if (arg == "--assets") options.assets = QString::fromStdString(value());
        else if (arg == "--check") options.check = true;
        else {
            // An unknown argument exits with 2, apart from the 1 that failed probes give.
            std::fprintf(stderr, "usage: %s --os NAME --out FOLDER [--assets FOLDER] [--check]\n", argv[0]);
            return 2;
        }
    }
    QApplication app(argc, argv);
    ui::initialise_ui_components();
    // The result is not checked here; a folder that cannot be written shows up as a failed save
    // for each picture.
    QDir().mkpath(options.out);

    AutomationState state;
    fill_state(state);
    QWidget host;
    host.setWindowTitle(QStringLiteral("Nudgewell"));
    // The window starts at the basic view's size. Only the screen's resize request changes it
    // afterwards.
    host.setFixedSize(ui::WINDOW_WIDTH_BASIC, ui::WINDOW_HEIGHT_BASIC);
    ui::MainScreen* screen = nullptr;
    MainScreenCallbacks callbacks;
    // The toggle and settings callbacks do nothing, so clicks change only what is shown. The
    // resize callback is the one that matters: the advanced switch asks for a larger window, and
    // applying it to the host makes the advanced shots take that size.
    callbacks.on_toggle = [] {};
    callbacks.on_settings_change = [](const std::string&, bool) {};
    callbacks.on_intensity_change = [](const std::string&, int) {};
    callbacks.on_resize = [&](int w, int h) { host.setFixedSize(w, h); };
    ui::ScreenEnv env = ui::ScreenEnv::production();
    env.system_name = options.os;
    if (!options.assets.isEmpty()) env.assets_folder = options.assets;
    // Parented to the host, which deletes it.
    screen = new ui::MainScreen(&host, state, callbacks, env);
    // The screen fills the window, as the controller packs it.
    auto* layout = new QVBoxLayout(&host);
    // With no margins the screen's own margins are the window's, which the corner background probe
    // depends on.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    // An empty object keeps the values the state already holds, and false keeps the basic view.
    screen->load_settings(nlohmann::ordered_json::object(), false);
    host.show();
    // Without an exposed window the grab could capture nothing painted. This exits with 1 even
    // without --check.
    if (!QTest::qWaitForWindowExposed(&host, 30000)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    // Each file name starts with the system, for example Linux-dark-basic.png.
    const std::string prefix = options.os + "-";
    Shots shots(options, host, *screen);
    shots.take(prefix + "dark-basic", false);
    // Shows the running look directly, without calling the toggle callback.
    screen->update_status(true);
    shots.take(prefix + "dark-basic-running", true);
    // Back to idle so the later shots show Start.
    screen->update_status(false);
    // The order matters: each shot inherits every earlier click, so light-advanced follows the
    // theme click made in the advanced view, and the last switch click returns to basic while
    // staying light.
    click(screen->advanced_switch);
    shots.take(prefix + "dark-advanced", false);
    click(screen->theme_toggle->button());
    shots.take(prefix + "light-advanced", false);
    click(screen->advanced_switch);
    shots.take(prefix + "light-basic", false);

    // Failures only change the status when --check was given.
    return options.check && shots.failures() > 0 ? 1 : 0;
}
