#pragma once
// Fonts of the configuration's text styles as Qt fonts. Sizes are pixel sizes; Qt scales them with
// the display.
#include <QFont>
#include <QString>

#include "core/config.h"

namespace kit {

// The style's family at its pixel size, bold for the weight "bold". The hint picks the fallback
// where the family is not installed: SansSerif for text, Monospace for the mono style.
QFont font(const config::FontStyle& style, QFont::StyleHint hint = QFont::SansSerif);

// A family and pixel size that are no text style of the configuration (the theme button's glyph).
QFont font(const QString& family, int pixel_size);

}  // namespace kit
