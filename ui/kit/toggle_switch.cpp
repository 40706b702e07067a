#include "ui/kit/toggle_switch.h"

#include <QPainter>
#include <QPointer>

#include "ui/kit/guarded.h"
#include "ui/kit/paint.h"

namespace kit {

namespace {
constexpr int TRACK_WIDTH = 48;
constexpr int TRACK_HEIGHT = 26;
constexpr int RADIUS = 2;
constexpr int BORDER = 1;
constexpr int KNOB = TRACK_HEIGHT - 2 * BORDER;
}  // namespace

ToggleSwitch::ToggleSwitch(BoolVar& variable, std::function<void()> command, QWidget* parent)
    : QAbstractButton(parent), command_(std::move(command)) {
    setCheckable(true);
    setChecked(variable.get());
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    // The program's changes arrive through the variable; setChecked reports no click.
    connect(&variable, &BoolVar::changed, this, [this](bool on) { setChecked(on); });
    // A click by the user has flipped the state before clicked() is sent.
    QPointer<BoolVar> var = &variable;
    connect(this, &QAbstractButton::clicked, this, [this, var](bool on) {
        guarded([&] {
            if (var) var->set(on);
            if (command_) command_();
        })();
    });
}

void ToggleSwitch::set_colors(const SwitchColors& colors) {
    colors_ = colors;
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF track(0, (height() - TRACK_HEIGHT) / 2, TRACK_WIDTH, TRACK_HEIGHT);
    // The track's 1-pixel border takes the track's own colour.
    paint_rounded(painter, track, isChecked() ? colors_.track_on : colors_.track_off, QColor(), 0, RADIUS);
    const qreal knob_x = isChecked() ? track.right() - BORDER - KNOB : track.left() + BORDER;
    const QRectF knob(knob_x, track.top() + BORDER, KNOB, KNOB);
    paint_rounded(painter, knob, hovered_ ? colors_.knob_hover : colors_.knob, QColor(), 0, RADIUS);
}

void ToggleSwitch::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    update();
}

void ToggleSwitch::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

}  // namespace kit
