/*
 * Implements a minimal main screen as a centred column: the product name, a status text, a
 * Start/End button and the shortcut list. A click on the button is only forwarded to on_toggle;
 * the controller's call to update_status is what changes the button text and the status line.
 * load_settings records an activity level for the basic view, either the stored one or one derived
 * from the six intensities in the shared state. Colours come from the live palette at construction
 * and on each theme change.
 */
#include "ui/start_button_screen.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/stored_values.h"
#include "engine/automation_state.h"
#include "ui/theme.h"
#include "ui/ui_dispatch.h"

namespace {

// Turns a config font style into a QFont sized in pixels; it is bold only when the weight is
// exactly "bold".
QFont font_of(const config::FontStyle& style) {
    QFont font(QString::fromStdString(style.family));
    font.setPixelSize(style.size);
    font.setBold(style.weight == "bold");
    return font;
}

void set_text_color(QLabel* label, config::Role role) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ui::color(role));
    label->setPalette(palette);
}

// The six intensity keys whose levels are averaged when no activity level is stored.
const char* const INTENSITY_KEYS[] = {"mouse_intensity", "click_intensity", "scroll_intensity",
                                      "tab_intensity",   "app_intensity",   "keyboard_intensity"};

}  // namespace

ToggleButton::ToggleButton(QWidget* parent) : QAbstractButton(parent) {
    setText(QStringLiteral("Start"));
    setCursor(Qt::PointingHandCursor);
    // WA_Hover makes Qt repaint on pointer enter and leave, so the underMouse check in paintEvent
    // sees each hover change.
    setAttribute(Qt::WA_Hover);
    setFont(font_of(config::FONTS().body_medium));
}

void ToggleButton::set_running(bool running) {
    running_ = running;
    setText(running ? QStringLiteral("End") : QStringLiteral("Start"));
    update();
}

// The layout centres the button without stretching it, so this hint sets its width of 260.
QSize ToggleButton::sizeHint() const { return {260, 48}; }

void ToggleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = running_ ? ui::color(config::Role::error) : ui::color(config::Role::button_bg);
    // When the button is hovered while running it takes a fixed colour instead of a palette role,
    // so this state does not follow the theme.
    if (underMouse()) fill = running_ ? QColor("#CC0000") : ui::color(config::Role::button_hover);
    QPainterPath path;
    // Insetting by 1 on each side keeps the antialiased rounded edge inside the widget rect.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 2, 2);
    painter.fillPath(path, fill);
    painter.setPen(ui::color(config::Role::button_text));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

StartButtonScreen::StartButtonScreen(QWidget* parent, AutomationState& state, MainScreenCallbacks callbacks)
    : IMainScreen(parent), state_(state), callbacks_(std::move(callbacks)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(16);

    title_ = new QLabel(QString::fromUtf8(config::DISPLAY_APP_NAME), this);
    title_->setFont(font_of(config::FONTS().heading));
    title_->setAlignment(Qt::AlignCenter);

    status_ = new QLabel(this);
    status_->setFont(font_of(config::FONTS().body));
    status_->setAlignment(Qt::AlignCenter);

    hotkeys_ = new QLabel(QStringLiteral("Ctrl+Shift+U  Start\nCtrl+Shift+K  Stop\nCtrl+Shift+0  Emergency stop"), this);
    hotkeys_->setFont(font_of(config::FONTS().small));
    hotkeys_->setAlignment(Qt::AlignCenter);

    toggle_btn_ = new ToggleButton(this);
    toggle_btn_->setFixedHeight(48);
    // on_toggle may be empty, so it is checked before the call.
    QObject::connect(toggle_btn_, &QAbstractButton::clicked, this, guarded([this] {
                         if (callbacks_.on_toggle) callbacks_.on_toggle();
                     }));

    // Equal stretches above and below keep the column vertically centred whatever the window
    // height.
    layout->addStretch(1);
    layout->addWidget(title_);
    layout->addWidget(status_);
    layout->addSpacing(8);
    layout->addWidget(toggle_btn_, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(hotkeys_);
    layout->addStretch(1);

    // Sets the initial "Start" text and the stopped status; it runs after all widgets exist
    // because both it and apply_colors touch them.
    update_status(false);
    apply_colors();
    ui::register_theme_callback(this);
}

void StartButtonScreen::update_status(bool running) {
    toggle_btn_->set_running(running);
    status_->setText(running ? QStringLiteral("Simulation running") : QStringLiteral("Simulation stopped"));
}

void StartButtonScreen::load_settings(const nlohmann::ordered_json& prefs, bool advanced_mode) {
    // In the advanced view the stored level is ignored and activity_level_ keeps its previous
    // value.
    if (advanced_mode) return;
    if (prefs.contains("activity_level")) {
        activity_level_ = level_value(prefs["activity_level"]);
        return;
    }
    // The floor average of the six intensities the state holds (loaded from the same record).
    const auto settings = state_.get_settings_dict();
    int sum = 0;
    for (const char* key : INTENSITY_KEYS) sum += level_value(settings[key]);
    // Integer division truncates: levels 2, 2, 2, 1, 1, 1 sum to 9, and 9 / 6 gives 1.
    activity_level_ = sum / 6;
}

void StartButtonScreen::apply_colors() {
    // A plain QWidget paints its Window palette colour only with auto-fill on.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui::color(config::Role::bg_primary));
    setPalette(palette);
    set_text_color(title_, config::Role::text_primary);
    set_text_color(status_, config::Role::text_secondary);
    set_text_color(hotkeys_, config::Role::text_secondary);
    // The button reads palette colours during painting, so a repaint is enough for it to take the
    // new theme.
    toggle_btn_->update();
}

void StartButtonScreen::on_theme_change() { apply_colors(); }
