// nudgewell_gallery OUTPUT_FOLDER: shows every themed widget of the main screen in one window of
// the main window's size, on a real X server, and saves what the server shows as
// gallery-dark.png and gallery-light.png (and, with the pointer over the theme button and the
// Start button, gallery-dark-hover.png and gallery-light-hover.png) for a person to look at.
// It checks a few colours of each picture against the palette and exits 1 when one is wrong.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/hotkey_badge.h"
#include "ui/kit/button.h"
#include "ui/kit/fonts.h"
#include "ui/kit/label.h"
#include "ui/kit/pack_layout.h"
#include "ui/kit/variables.h"
#include "ui/modern_switch.h"
#include "ui/setting_row.h"
#include "ui/settings_card.h"
#include "ui/snap_slider.h"
#include "ui/theme.h"
#include "ui/theme_toggle_button.h"

namespace {

using config::Role;
using kit::Fill;
using kit::Side;

// The window: two columns like the main screen's, every widget in a state worth seeing.
class Gallery : public QWidget {
public:
    // Builds the two columns, then the widgets of each in packing order, and only then colours
    // them. apply_colors reaches heading, info_label, support_label and start, so all four must
    // exist before it runs. new_row reads card, so the card is made before its rows.
    Gallery() {
        setWindowTitle("Nudgewell widget gallery");
        setAutoFillBackground(true);
        // The fixed size keeps every screenshot at the main window's dimensions.
        setFixedSize(ui::WINDOW_WIDTH_BASIC, ui::WINDOW_HEIGHT_BASIC);

        auto* left = new QWidget(this);
        // Both columns are packed to the left and both expand, so each gets its requested width
        // plus half of what is left (the kit test's two-column case traces this for a 715-pixel
        // width). The outer margins are 24 and the inner ones 12 each, which leaves a 24-pixel gap
        // between the columns.
        kit::pack(left, {.side = Side::left, .fill = Fill::both, .expand = true, .padx = {24, 12}, .pady = 24});
        auto* right = new QWidget(this);
        kit::pack(right, {.side = Side::left, .fill = Fill::both, .expand = true, .padx = {12, 24}, .pady = 24});

        // Left: header with the theme button, switches, a card of rows, a slider, two buttons.
        auto* header = new QWidget(left);
        kit::pack(header, {.fill = Fill::x, .pady = {0, 16}});
        heading = new kit::Label("Widget gallery", header);
        heading->setFont(kit::font(config::FONTS().heading));
        heading->set_anchor(Qt::AlignLeft);
        kit::pack(heading, {.side = Side::left});
        theme_button = new ui::ThemeToggleButton(header);
        // Packed to the right end of the header, with 8 pixels between it and whatever sits to its
        // left.
        kit::pack(theme_button, {.side = Side::right, .padx = {8, 0}});

        new_switch(left, "Switch off", off_var);
        new_switch(left, "Switch on", on_var);

        card = new ui::SettingsCard(left, "Automation Settings");
        card->setObjectName("card");
        kit::pack(card, {.fill = Fill::x, .pady = {0, 12}});
        // Each row binds its own switch variable and level variable by index. The second row has
        // an empty caption, and the third passes false, so its slider is not shown.
        new_row("Mouse Movement", row_var[0], &level_var[0], "Activity", true);
        new_row("Mouse Clicks", row_var[1], &level_var[1], "", true);
        new_row("Scrolling (slider hidden)", row_var[2], &level_var[2], "Intensity", false);

        auto* level = new ui::SnapSlider(left, "Activity Level", activity_level);
        kit::pack(level, {.fill = Fill::x, .pady = {0, 8}});

        start = new kit::Button("Start", left);
        start->setObjectName("start");
        start->setFont(kit::font(config::FONTS().body_medium));
        start->setFixedHeight(48);
        start->set_radius(2);
        kit::pack(start, {.fill = Fill::x});

        // Right: the three shortcut badges (both caption sets), permissions text, support card.
        auto* hotkeys = new ui::SettingsCard(right, "Keyboard Shortcuts");
        // The 44-pixel top margin moves the right column's first card down against the left
        // column's header.
        kit::pack(hotkeys, {.fill = Fill::x, .pady = {44, 16}});
        // The second badge uses the symbol forms of the Control and Shift keys and the others use
        // the written names, so both caption sets appear.
        for (const auto& [keys, text] : std::vector<std::pair<QStringList, QString>>{
                 {{"Ctrl", "Shift", "U"}, "Start"},
                 {{"\u2303", "\u21E7", "K"}, "Stop"},
                 {{"Ctrl", "Shift", "0"}, "Emergency Stop"}}) {
            auto* badge = new ui::HotkeyBadge(hotkeys->content_frame(), keys, text);
            kit::pack(badge, {.fill = Fill::x, .pady = 8});
        }
        auto* info = new ui::SettingsCard(right, "Permissions");
        kit::pack(info, {.fill = Fill::x});
        // The label starts empty and gets its wrap length before its text, the same order in which
        // the kit test shows text wrapped within 220 pixels.
        info_label = new kit::Label({}, info->content_frame());
        info_label->setFont(kit::font(config::FONTS().small));
        info_label->set_anchor(Qt::AlignLeft);
        info_label->set_wrap_length(220);
        info_label->set_text("If hotkeys aren't working, run the app as Administrator\nor check Windows Security settings.");
        kit::pack(info_label, {.fill = Fill::x, .pady = {0, 12}});
        // A card with no title, to show how a card looks without a heading.
        auto* support = new ui::SettingsCard(right);
        kit::pack(support, {.fill = Fill::x, .pady = {12, 0}});
        support_label = new kit::Label("An untitled card", support->content_frame());
        support_label->setFont(kit::font(config::FONTS().small));
        support_label->set_anchor(Qt::AlignLeft);
        kit::pack(support_label, {.fill = Fill::x, .pady = 4});

        // Colours for the current theme are set once here. After registration, a theme change is
        // expected to reach on_theme_change, which sets them again.
        apply_colors();
        ui::register_theme_callback(this);
    }

    void on_theme_change() { apply_colors(); }

    // The state the widgets bind to: the two switches off and on, the rows on, off and on with
    // levels 0, 2 and 1, and the slider at 1. These and the three widget pointers below are public
    // so that main can reach them.
    kit::BoolVar off_var{false};
    kit::BoolVar on_var{true};
    kit::BoolVar row_var[3]{kit::BoolVar{true}, kit::BoolVar{false}, kit::BoolVar{true}};
    kit::IntVar level_var[3]{kit::IntVar{0}, kit::IntVar{2}, kit::IntVar{1}};
    kit::IntVar activity_level{1};
    ui::ThemeToggleButton* theme_button;
    ui::SettingsCard* card;
    kit::Button* start;

private:
    void new_switch(QWidget* parent, const QString& text, kit::BoolVar& var) {
        auto* s = new ui::ModernSwitch(parent, text, var);
        kit::pack(s, {.fill = Fill::x, .pady = {0, 8}});
    }
    void new_row(const QString& text, kit::BoolVar& var, kit::IntVar* level, const QString& caption, bool shown) {
        auto* row = new ui::SettingRow(card->content_frame(), text, var, level, caption, {}, {}, shown);
        kit::pack(row, {.fill = Fill::x, .pady = 4});
    }
    // The window background comes from the palette's Window role, which is painted because
    // autoFillBackground is on. The Start button's 2-pixel border has the same colour as its fill,
    // so its edge shows no second colour.
    void apply_colors() {
        QPalette p = palette();
        p.setColor(QPalette::Window, ui::color(Role::bg_primary));
        setPalette(p);
        heading->set_text_color(ui::color(Role::text_primary));
        info_label->set_text_color(ui::color(Role::text_secondary));
        support_label->set_text_color(ui::color(Role::text_secondary));
        start->set_fill(ui::color(Role::button_bg));
        start->set_text_color(ui::color(Role::button_text));
        start->set_border(ui::color(Role::button_bg), 2);
        start->set_hover_fill(ui::color(Role::button_hover));
    }

    kit::Label* heading;
    kit::Label* info_label;
    kit::Label* support_label;
};

// Keeps the event loop running for ms milliseconds, with at most 20 ms of event work per turn and
// 10 ms sleeps in between. This lets the repaints that follow a theme change or a pointer move
// reach the server before a grab.
void wait(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// What the X server shows of the window.
QImage shot(QWidget& window) {
    wait(300);
    // grabWindow copies the window's area from the screen, so the picture is what the X server
    // shows rather than a fresh render of the widget.
    return window.screen()->grabWindow(window.winId()).toImage();
}

int failures = 0;

// Maps at from w's coordinates to the window's, which are also the image's because the grab covers
// the window from its corner. For example, {6, 6} on the Start button becomes the button's
// position in the window plus 6 on each axis. QColor::rgb() compares red, green and blue with
// alpha forced opaque, and each mismatch is printed and counted.
void expect(const QImage& image, const QWidget& window, const QWidget* w, QPoint at, Role role, const char* what) {
    const QPoint p = w->mapTo(&window, at);
    const QColor seen = image.pixelColor(p);
    const QColor want = ui::color(role);
    if (seen.rgb() != want.rgb()) {
        std::fprintf(stderr, "%s (%s): %s at %d,%d, expected %s\n", what, config::role_name(role),
                     seen.name().toStdString().c_str(), p.x(), p.y(), want.name().toStdString().c_str());
        ++failures;
    }
}

}  // namespace

// Exits with 2 on a wrong argument count, with 1 when the folder cannot be made or any sampled
// colour is wrong, and with 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    ui::initialise_ui_components();
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    Gallery window;
    window.move(0, 0);
    window.show();
    // The pointer is parked 2 pixels inside the bottom-right corner, within the column padding, so
    // the plain screenshots show no hover look.
    QCursor::setPos(window.mapToGlobal(QPoint(window.width() - 2, window.height() - 2)));

    for (const char* theme : {"dark", "light"}) {
        // Each theme gets a plain shot and then a hover shot. shot waits 300 ms so the new colours
        // are painted first.
        ui::set_theme(theme);
        QImage image = shot(window);
        image.save(out.filePath(QString("gallery-%1.png").arg(theme)));
        expect(image, window, &window, {2, 2}, Role::bg_primary, "window background");
        expect(image, window, window.card, {6, 6}, Role::bg_secondary, "card fill");
        // x = 0 at half the card's height lands on the card's left edge, where its border is
        // drawn.
        expect(image, window, window.card, {0, window.card->height() / 2}, Role::border, "card border");
        expect(image, window, window.start, {6, 6}, Role::button_bg, "Start button");

        // The pointer over the theme button shows its hover fill.
        kit::Button* b = window.theme_button->button();
        // The pointer goes 4 pixels in from the button's top-right corner, while the check below
        // samples near the bottom-left corner.
        QCursor::setPos(b->mapToGlobal(QPoint(b->width() - 4, 4)));
        image = shot(window);
        image.save(out.filePath(QString("gallery-%1-hover.png").arg(theme)));
        expect(image, window, b, {4, b->height() - 5}, Role::bg_input, "theme button under the pointer");
        // Parking the pointer again before the next theme keeps that theme's plain shot free of
        // hover.
        QCursor::setPos(window.mapToGlobal(QPoint(window.width() - 2, window.height() - 2)));
    }
    std::printf("screenshots in %s\n", argv[1]);
    return failures == 0 ? 0 : 1;
}
