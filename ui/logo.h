#pragma once
// The product logo of the main screen's header: a light and a dark picture of one size.
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace ui {

inline constexpr int LOGO_HEIGHT = 64;

struct LogoPictures {
    QImage light;
    QImage dark;
    QSize size;  // both pictures' size: the wider of their widths at the logo height, by that height
};

// Reads logo_light.png and logo_dark.png from folder. Each picture's width at the logo height is
// that height times its aspect, truncated; both are resized (Lanczos) to the wider of the two.
// nullopt when a picture is missing or unreadable or comes out without width.
std::optional<LogoPictures> load_logo(const QString& folder);

}  // namespace ui
