/*
 * Turns a configured font style, or a family and size, into a QFont with a pixel size and a
 * fallback style hint.
 */
#include "ui/kit/fonts.h"

namespace kit {

QFont font(const config::FontStyle& style, QFont::StyleHint hint) {
    QFont f(QString::fromStdString(style.family));
    f.setPixelSize(style.size);
    f.setBold(style.weight == "bold");
    f.setStyleHint(hint);
    return f;
}

QFont font(const QString& family, int pixel_size) {
    QFont f(family);
    f.setPixelSize(pixel_size);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

}  // namespace kit
