#pragma once
// One keyboard shortcut: a row of key caps (font `mono`, text `text_primary` on `bg_input`, corner
// radius 2, 8 by 4 inner spacing, 4 apart) and a description 16 after the last cap (font
// `small`, `text_secondary`), on a transparent frame.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "ui/kit/label.h"

namespace ui {

class HotkeyBadge : public QWidget {
public:
    // keys: the caps' captions in display order.
    HotkeyBadge(QWidget* parent, const QStringList& keys, const QString& description);

    const std::vector<kit::Label*>& key_labels() const { return key_labels_; }
    kit::Label* desc_label() const { return desc_label_; }

    // Theme callback: the caps' text and fill, the description's colour.
    void on_theme_change();

private:
    void apply_colors();

    std::vector<kit::Label*> key_labels_;
    kit::Label* desc_label_;
};

}  // namespace ui
