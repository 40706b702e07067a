#pragma once
// What the four onboarding windows share: a fixed-size, topmost dialog centred on the screen
// that shows one step of a step table at a time (progress dots, title, description, an action
// button, Back and Next), ends through completion, and follows the theme.
//
// The difference between a set-up wizard and a permissions guide is data (WizardVariant) handed
// up to this class's constructor, so the guide's title, modality and close handling are in force
// from the moment the window is set up. The macOS and Windows flavours add their own content
// (picture, or icon and status line) and construct in this order: StepWizard's constructor (window
// set-up and the shared widgets), the flavour's widgets, pack_widgets(), then start().
#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

#include "onboarding/onboarding_steps.h"

class QCloseEvent;

namespace kit {
class Button;
class Label;
class PackLayout;
}  // namespace kit

namespace onboarding {

using OnComplete = std::function<void()>;

// What a permissions guide changes of a set-up wizard.
struct WizardVariant {
    QString title;
    Qt::WindowModality modality;
    // False: the title bar's close button ends the window only on the last step.
    bool close_at_any_step;

    // "Setup Guide": modal over the whole application, ends only through its last step.
    static WizardVariant setup_wizard();
    // "Permissions Guide": leaves the main window usable, closes at any step.
    static WizardVariant permissions_guide();
};

class StepWizard : public QDialog {
public:
    ~StepWizard() override;

    const WizardVariant& variant() const { return variant_; }
    int current_step() const { return current_step_; }
    const std::vector<OnboardingStep>& steps() const { return steps_; }
    // The last step is shown (also true for an empty table, which has nothing to show).
    bool at_last_step() const;
    // Completion has begun: the window is hidden and on its way out.
    bool finished() const { return finished_; }

    void go_back();
    // Next step; on the last step, completion.
    void go_next();
    // The action button (what it does belongs to the flavour).
    virtual void handle_action_button() = 0;
    // The title bar's close button: completion on the last step, or at any step for a guide;
    // ignored otherwise.
    void on_close();
    // Theme callback: recolours the window and shows the current step again.
    void on_theme_change();

    // Ends the window: the theme callback is removed, the window hidden (which releases the modal
    // grab), and on the next turn of the event loop the window is destroyed and then on_complete
    // (when set) called once. Later calls do nothing.
    void complete();

    // The widgets (owned by the window).
    QWidget* main_frame = nullptr;
    QWidget* dots_frame = nullptr;
    std::vector<kit::Label*> dots;
    kit::Label* title_label = nullptr;
    kit::Label* description_label = nullptr;
    kit::Button* action_btn = nullptr;
    QWidget* nav_frame = nullptr;
    kit::Button* back_btn = nullptr;
    kit::Button* next_btn = nullptr;

protected:
    // Sets up the window from the variant (title, fixed 600 x 575, topmost, modality, background,
    // centred on the screen) and builds the shared widgets; nothing is packed or shown yet.
    StepWizard(QWidget* parent, OnComplete on_complete, WizardVariant variant, std::vector<OnboardingStep> steps);

    // Spacing that differs between the flavours.
    struct Spacing {
        int below_description;
        int above_navigation;
    };
    // Packs the window's content from the top: dots, title, after_title (may be null),
    // description, after_description (in order; null entries skipped), the action button; the
    // navigation bar at the bottom. Flavour widgets start hidden or shown as update_step wants.
    void pack_widgets(QWidget* after_title, const std::vector<std::pair<QWidget*, int>>& after_description,
                      Spacing spacing);
    // The last statement of a flavour's constructor: shows step 0, shows the window, registers
    // the theme callback.
    void start();

    // Shows the current step.
    void update_step();
    // The flavour's part of a step (picture, icon, action button, status line); step is the
    // current one.
    virtual void show_step_content(const OnboardingStep& step) = 0;
    // The flavour's part of the theme callback, before the step is shown again.
    virtual void recolour_content() = 0;

    // Hover looks of Next and the action button.
    void on_next_btn_hover();
    void on_next_btn_leave();
    void on_action_btn_hover();
    void on_action_btn_leave();
    // The idle look of a filled button (fill button_bg, text button_text, border button_bg).
    static void idle_look(kit::Button* button);

    void closeEvent(QCloseEvent* event) override;
    // Escape closes a QDialog without a close event; these windows end only through completion.
    void reject() override;

    OnComplete on_complete_;
    int current_step_ = 0;
    std::vector<OnboardingStep> steps_;

private:
    void configure_window();
    void create_widgets();
    void resize_window(int height);

    WizardVariant variant_;
    bool finished_ = false;
};

}  // namespace onboarding
