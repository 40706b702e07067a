#pragma once
// A bordered card (fill `bg_secondary`, border 1 in `border`, corner radius 2) with an optional
// title and a transparent content frame that the owner packs its rows into:
// kit::pack(row, {...}) with the row made a child of content_frame().
// A titled card has 16 above the title, 12 between title and content and 16 below the content;
// an untitled one 16 above and below the content; both 20 at the left and right.
#include <QString>

#include "ui/kit/label.h"
#include "ui/kit/rounded_frame.h"

namespace ui {

class SettingsCard : public kit::RoundedFrame {
public:
    // An empty or null title gives no title label.
    explicit SettingsCard(QWidget* parent, const QString& title = {});

    kit::Label* title_label() const { return title_label_; }  // nullptr without a title
    QWidget* content_frame() const { return content_frame_; }

    // Theme callback: fill, border and the title's colour.
    void on_theme_change();

private:
    void apply_colors();

    kit::Label* title_label_ = nullptr;
    QWidget* content_frame_;
};

}  // namespace ui
