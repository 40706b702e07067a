/*
 * Shows text in a QLabel after wrapping it itself. source_ keeps the text as given, and show_text
 * rebuilds the shown lines from it whenever the text or the wrap length changes, or the font
 * changes while wrapping is on. The rounded fill is painted before QLabel's own drawing, and the
 * inner spacing is the contents margin, so the fill covers the spacing and the text sits inside
 * it.
 */
#include "ui/kit/label.h"

#include <QEvent>
#include <QPainter>
#include <QStringList>

#include "ui/kit/paint.h"

namespace kit {

namespace {

// Appends line to out, broken by characters wherever it is wider than width.
void append_broken(QStringList& out, QString line, const QFontMetrics& fm, int width) {
    // Each round cuts off the longest prefix that fits, always at least one character, so a glyph
    // wider than width still makes progress. For example, if "abc" fits, "abcdefg" becomes "abc",
    // "def", "g".
    while (line.size() > 1 && fm.horizontalAdvance(line) > width) {
        int n = 1;
        while (n + 1 < line.size() && fm.horizontalAdvance(line.left(n + 1)) <= width) ++n;
        out << line.left(n);
        line = line.mid(n);
    }
    out << line;
}

// text broken into lines no wider than width: greedily at spaces, a word wider than width by
// characters; explicit line breaks kept.
QString wrap_text(const QString& text, const QFontMetrics& fm, int width) {
    // With width 0 (the default), the text is shown unwrapped.
    if (width <= 0) return text;
    QStringList lines;
    for (const QString& paragraph : text.split('\n')) {
        QString line;
        for (const QString& word : paragraph.split(' ')) {
            const QString candidate = line.isEmpty() ? word : line + ' ' + word;
            // The first word of a line is always taken, even when it is too wide; append_broken
            // later breaks it by characters.
            if (line.isEmpty() || fm.horizontalAdvance(candidate) <= width) {
                line = candidate;
                continue;
            }
            // The finished line is broken too, in case it holds an oversized first word, and the
            // word that did not fit starts the next line.
            append_broken(lines, line, fm, width);
            line = word;
        }
        append_broken(lines, line, fm, width);
    }
    return lines.join('\n');
}

}  // namespace

Label::Label(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    set_text(text);
}

void Label::set_text(const QString& text) {
    source_ = text;
    show_text();
}

void Label::show_text() { setText(wrap_text(source_, fontMetrics(), wrap_length_)); }

void Label::set_text_color(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

QColor Label::text_color() const { return palette().color(QPalette::WindowText); }

void Label::set_anchor(Qt::Alignment horizontal) {
    Qt::Alignment h = Qt::AlignHCenter;
    // If both AlignLeft and AlignRight are given, AlignLeft wins.
    if (horizontal & Qt::AlignLeft) h = Qt::AlignLeft;
    else if (horizontal & Qt::AlignRight) h = Qt::AlignRight;
    setAlignment(h | Qt::AlignVCenter);
}

void Label::set_fill(const QColor& fill) {
    fill_ = fill;
    update();
}

void Label::set_radius(int radius) {
    radius_ = radius;
    update();
}

void Label::set_inner_spacing(int horizontal, int vertical) {
    setContentsMargins(horizontal, vertical, horizontal, vertical);
}

void Label::set_wrap_length(int width) {
    wrap_length_ = width;
    show_text();
}

void Label::paintEvent(QPaintEvent* event) {
    if (visible(fill_)) {
        QPainter painter(this);
        paint_rounded(painter, QRectF(rect()), fill_, QColor(), 0, radius_);
    }
    QLabel::paintEvent(event);
}

void Label::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // Lines wrapped with the old font's metrics are rebuilt with the new one.
    if (event->type() == QEvent::FontChange && wrap_length_ > 0) show_text();
}

}  // namespace kit
