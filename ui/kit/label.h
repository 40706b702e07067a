#pragma once
// A text label: colour, anchor, minimum width (setMinimumWidth: a longer text still widens it),
// optional rounded fill with inner spacing (a key cap), optional wrap length. Plain text only.
#include <QColor>
#include <QLabel>

namespace kit {

class Label : public QLabel {
public:
    explicit Label(const QString& text = {}, QWidget* parent = nullptr);

    // Sets the text; with a wrap length it is shown broken into lines no wider than that.
    void set_text(const QString& text);
    // The text as given, before wrapping (text() gives the lines shown).
    QString source_text() const { return source_; }

    void set_text_color(const QColor& color);
    QColor text_color() const;

    // Where the text sits: AlignLeft (west), AlignRight (east), else centred; vertically centred.
    // Lines of several-line text line up the same way.
    void set_anchor(Qt::Alignment horizontal);

    // A rounded fill behind the text with the given inner spacing around it; an invalid or
    // transparent fill paints nothing.
    void set_fill(const QColor& fill);
    QColor fill() const { return fill_; }
    void set_radius(int radius);
    void set_inner_spacing(int horizontal, int vertical);

    // Lines longer than width pixels are broken at spaces (a longer word by characters);
    // explicit line breaks stay. 0: no wrapping.
    void set_wrap_length(int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void show_text();

    QString source_;
    QColor fill_;
    int radius_ = 0;
    int wrap_length_ = 0;
};

}  // namespace kit
