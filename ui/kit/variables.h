#pragma once
// Values that widgets show and the user changes.
#include <QObject>

namespace kit {

// A boolean that a switch is bound to: every set() reports changed(), so the bound switch follows
// a change made by the program, silently (see ToggleSwitch).
class BoolVar : public QObject {
    Q_OBJECT
public:
    explicit BoolVar(bool value = false, QObject* parent = nullptr) : QObject(parent), value_(value) {}

    bool get() const { return value_; }
    void set(bool value) {
        value_ = value;
        emit changed(value_);
    }

signals:
    void changed(bool value);

private:
    bool value_;
};

// A plain integer with no binding: whoever shows it is told by hand (SnapSlider::refresh).
class IntVar {
public:
    explicit IntVar(int value = 0) : value_(value) {}
    int get() const { return value_; }
    void set(int value) { value_ = value; }

private:
    int value_;
};

}  // namespace kit
