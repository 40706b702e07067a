/*
 * Runs the shared step machine. current_step_ indexes steps_. Back, Next and the theme callback
 * each end in update_step, which resizes the window, rewrites the shared widgets and hands the
 * flavour its part through show_step_content. Qt's default closing is routed away: closeEvent and
 * reject never close the window directly, and every ending goes through complete. complete sets
 * finished_, so later button presses and close attempts do nothing. Destruction is deferred to a
 * queued call, so a button's own click handler never deletes the window beneath it.
 */
#include "onboarding/step_wizard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include "core/config.h"
#include "ui/kit/button.h"
#include "ui/kit/fonts.h"
#include "ui/kit/guarded.h"
#include "ui/kit/label.h"
#include "ui/kit/pack_layout.h"
#include "ui/theme.h"

namespace onboarding {

using config::Role;
using ui::color;

WizardVariant WizardVariant::setup_wizard() { return {QStringLiteral("Setup Guide"), Qt::ApplicationModal, false}; }

WizardVariant WizardVariant::permissions_guide() {
    return {QStringLiteral("Permissions Guide"), Qt::NonModal, true};
}

// Steps and variant are stored before configure_window and create_widgets run, because both read
// them (title, modality, one dot per step). The flavour's overrides cannot be reached from this
// constructor, so the first update_step waits for start().
StepWizard::StepWizard(QWidget* parent, OnComplete on_complete, WizardVariant variant,
                       std::vector<OnboardingStep> steps)
    : QDialog(parent), on_complete_(std::move(on_complete)), steps_(std::move(steps)), variant_(std::move(variant)) {
    configure_window();
    create_widgets();
}

StepWizard::~StepWizard() {
    // Destroyed by another road than completion (with its parent): the theme callback must not
    // reach the widgets that are going away.
    ui::unregister_theme_callback(this);
}

// The Window palette role together with autoFillBackground paints the dialog in bg_primary.
void StepWizard::configure_window() {
    setWindowTitle(variant_.title);
    // The height starts at 575; resize_window changes it for each step.
    setFixedSize(ONBOARDING_WIDTH, ONBOARDING_HEIGHT_DEFAULT);
    setSizeGripEnabled(false);
    QPalette p = palette();
    p.setColor(QPalette::Window, color(Role::bg_primary));
    setPalette(p);
    setAutoFillBackground(true);
    // Window flags before the first show: changing them later re-creates the window.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Set before start() shows the window, because Qt applies a window's modality when it is
    // shown.
    setWindowModality(variant_.modality);
    // Centred on the screen (not over the parent); the position is kept from now on.
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the fallback size equals the window's size, so centred_origin
    // gives (0, 0).
    const QSize screen_size = screen ? screen->size() : QSize(ONBOARDING_WIDTH, ONBOARDING_HEIGHT_DEFAULT);
    move(centred_origin(screen_size));
}

void StepWizard::create_widgets() {
    // Filling and expanding makes main_frame cover the dialog, with 20 and 16 pixels of padding.
    main_frame = new QWidget(this);
    kit::pack(main_frame, {.fill = kit::Fill::both, .expand = true, .padx = 20, .pady = 16});

    dots_frame = new QWidget(main_frame);
    // One dot per step, created once and stored in step order, because update_step colours dot i
    // by comparing i with current_step_. An empty table creates no dots.
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        auto* dot = new kit::Label(QStringLiteral("\u25CF"), dots_frame);
        dot->setFont(kit::font(QStringLiteral("Arial"), 8));
        dot->set_text_color(color(Role::text_secondary));
        kit::pack(dot, {.side = kit::Side::left, .padx = 3});
        dots.push_back(dot);
    }

    title_label = new kit::Label(QString(), main_frame);
    title_label->setFont(kit::font(config::FONTS().subheading));
    title_label->set_text_color(color(Role::text_primary));

    description_label = new kit::Label(QString(), main_frame);
    description_label->setFont(kit::font(config::FONTS().body));
    description_label->set_text_color(color(Role::text_secondary));
    description_label->set_wrap_length(520);

    action_btn = new kit::Button(QStringLiteral("Action"), main_frame);
    action_btn->setFont(kit::font(config::FONTS().body_medium));
    action_btn->setFixedSize(180, 40);
    action_btn->set_radius(2);
    action_btn->set_border(color(Role::button_bg), 2);
    action_btn->set_fill(color(Role::button_bg));
    action_btn->set_text_color(color(Role::button_text));
    action_btn->set_hover_fill(color(Role::button_bg));
    // handle_action_button is virtual, so after construction a click reaches the flavour's
    // override.
    action_btn->set_command([this] { handle_action_button(); });
    action_btn->on_enter([this] { on_action_btn_hover(); });
    action_btn->on_leave([this] { on_action_btn_leave(); });
    // Stays hidden until a flavour's show_step_content shows it for a step that needs it.
    action_btn->hide();

    nav_frame = new QWidget(main_frame);
    back_btn = new kit::Button(QStringLiteral("\u2190 Back"), nav_frame);
    back_btn->setFont(kit::font(config::FONTS().body));
    back_btn->setFixedSize(100, 36);
    back_btn->set_radius(2);
    back_btn->set_border(color(Role::border), 1);
    back_btn->set_fill(color(Role::bg_secondary));
    back_btn->set_hover_fill(color(Role::bg_input));
    back_btn->set_text_color(color(Role::text_primary));
    back_btn->set_command([this] { go_back(); });
    kit::pack(back_btn, {.side = kit::Side::left});

    next_btn = new kit::Button(QStringLiteral("Next \u2192"), nav_frame);
    next_btn->setFont(kit::font(config::FONTS().body));
    next_btn->setFixedSize(100, 36);
    next_btn->set_radius(2);
    next_btn->set_border(color(Role::button_bg), 2);
    next_btn->set_fill(color(Role::button_bg));
    next_btn->set_text_color(color(Role::button_text));
    next_btn->set_hover_fill(color(Role::button_bg));
    next_btn->set_command([this] { go_next(); });
    next_btn->on_enter([this] { on_next_btn_hover(); });
    next_btn->on_leave([this] { on_next_btn_leave(); });
    kit::pack(next_btn, {.side = kit::Side::right});
}

// Packing order is layout order from the top, so this must run after the flavour has created its
// widgets and before start(). nav_frame is packed to the bottom side, so it stays at the foot
// whatever is above it; each pady pair is the gap above and below.
void StepWizard::pack_widgets(QWidget* after_title, const std::vector<std::pair<QWidget*, int>>& after_description,
                              Spacing spacing) {
    kit::pack(dots_frame, {.pady = {0, 12}});
    kit::pack(title_label, {.pady = {0, 8}});
    if (after_title) kit::pack(after_title, {.pady = {0, 12}});
    kit::pack(description_label, {.pady = {0, spacing.below_description}});
    // Each pair is a widget and the gap below it; for example, the Windows flavour passes
    // {status_label, 8}.
    for (const auto& [widget, below] : after_description) {
        if (widget) kit::pack(widget, {.pady = {0, below}});
    }
    kit::pack(action_btn, {.pady = {0, 16}});
    kit::pack(nav_frame, {.side = kit::Side::bottom, .fill = kit::Fill::x, .pady = {spacing.above_navigation, 0}});
}

void StepWizard::start() {
    // The first step is laid out before show(), so the window first appears at that step's height
    // and content. The theme callback is registered only after every widget exists.
    update_step();
    show();
    ui::register_theme_callback(this);
}

// With an empty table, 0 + 1 >= 0 is true, so Next completes at once.
bool StepWizard::at_last_step() const { return current_step_ + 1 >= static_cast<int>(steps_.size()); }

void StepWizard::resize_window(int height) {
    // The width never changes and the window keeps its place.
    setFixedSize(ONBOARDING_WIDTH, height);
}

void StepWizard::update_step() {
    // The title and description stay empty, and no flavour content is shown.
    if (steps_.empty()) {
        // Nothing to show: Back is idle and Next ends the window.
        back_btn->setEnabled(false);
        back_btn->set_fill(color(Role::bg_input));
        next_btn->setText(QStringLiteral("Done \u2713"));
        return;
    }
    // current_step_ stays within [0, size-1]: go_back stops at 0, and go_next only increments when
    // not at the last step.
    const OnboardingStep& step = steps_[static_cast<std::size_t>(current_step_)];
    resize_window(height_or_default(step));
    title_label->set_text(step.title);
    description_label->set_text(step.description);
    // Dots up to and including the current one take button_bg: at step 2 of 7, dots 0 to 2 are
    // coloured and dots 3 to 6 use border.
    for (std::size_t i = 0; i < dots.size(); ++i) {
        dots[i]->set_text_color(color(static_cast<int>(i) <= current_step_ ? Role::button_bg : Role::border));
    }
    // The flavour's content is shown before the Back and Next states are set.
    show_step_content(step);
    if (current_step_ == 0) {
        back_btn->setEnabled(false);
        back_btn->set_fill(color(Role::bg_input));
    } else {
        back_btn->setEnabled(true);
        back_btn->set_fill(color(Role::bg_secondary));
    }
    next_btn->setText(at_last_step() ? QStringLiteral("Done \u2713") : QStringLiteral("Next \u2192"));
}

void StepWizard::go_back() {
    // finished_ blocks clicks that arrive after completion, before the deferred delete has run.
    if (finished_ || current_step_ <= 0) return;
    --current_step_;
    update_step();
}

void StepWizard::go_next() {
    if (finished_) return;
    if (!at_last_step()) {
        ++current_step_;
        update_step();
    } else {
        complete();
    }
}

// Example: a setup wizard on step 3 of 7 ignores the close button and completes on step 6; a guide
// completes on any step.
void StepWizard::on_close() {
    if (finished_) return;
    if (variant_.close_at_any_step || at_last_step()) complete();
}

void StepWizard::closeEvent(QCloseEvent* event) {
    // The window never closes by itself: it ends only through completion.
    event->ignore();
    // on_close decides whether the ignored close attempt becomes completion.
    on_close();
}

void StepWizard::reject() {}

void StepWizard::complete() {
    if (finished_) return;
    // Set first, so any later call returns at the top.
    finished_ = true;
    // Removed here so that a theme change before the queued delete cannot run update_step on a
    // finished window.
    ui::unregister_theme_callback(this);
    // Hiding releases the modal grab; the window is gone from the screen.
    hide();
    setWindowModality(Qt::NonModal);
    // The window is destroyed on the next turn of the event loop, never inside the handler of one
    // of its own buttons; the completion function runs after that.
    QPointer<StepWizard> self(this);
    // The callback is moved out so it can run after this object is gone. A moved-from
    // std::function is left in an unspecified state, so it is cleared explicitly.
    OnComplete done = std::move(on_complete_);
    on_complete_ = nullptr;
    // Posted to the application object rather than to this window, so the call still runs once the
    // window is deleted; a queued call on a destroyed receiver would be dropped.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, done = std::move(done)]() mutable {
            // If the parent has already destroyed the window, the QPointer is null; deleting null
            // does nothing, so the completion function still runs.
            delete self.data();
            if (done) guarded(done)();
        },
        Qt::QueuedConnection);
}

// Each call re-reads the colours from the current theme. recolour_content comes before
// update_step, so the step-dependent colours (dots, Back's fill, flavour content) are applied last
// and take effect.
void StepWizard::on_theme_change() {
    QPalette p = palette();
    p.setColor(QPalette::Window, color(Role::bg_primary));
    setPalette(p);
    title_label->set_text_color(color(Role::text_primary));
    description_label->set_text_color(color(Role::text_secondary));
    back_btn->set_fill(color(Role::bg_secondary));
    back_btn->set_hover_fill(color(Role::bg_input));
    back_btn->set_text_color(color(Role::text_primary));
    back_btn->set_border_color(color(Role::border));
    next_btn->set_fill(color(Role::button_bg));
    next_btn->set_text_color(color(Role::button_text));
    next_btn->set_hover_fill(color(Role::button_hover));
    next_btn->set_border_color(color(Role::button_bg));
    recolour_content();
    update_step();
}

void StepWizard::idle_look(kit::Button* button) {
    button->set_fill(color(Role::button_bg));
    button->set_text_color(color(Role::button_text));
    button->set_border_color(color(Role::button_bg));
}

// Under the pointer Next and the action button show the inverted look.
void StepWizard::on_next_btn_hover() {
    next_btn->set_fill(color(Role::button_text));
    next_btn->set_text_color(color(Role::button_bg));
    next_btn->set_border_color(color(Role::button_bg));
}

void StepWizard::on_next_btn_leave() { idle_look(next_btn); }

void StepWizard::on_action_btn_hover() {
    action_btn->set_fill(color(Role::button_text));
    action_btn->set_text_color(color(Role::button_bg));
    action_btn->set_border_color(color(Role::button_bg));
}

void StepWizard::on_action_btn_leave() { idle_look(action_btn); }

}  // namespace onboarding
