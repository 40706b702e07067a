#include "ui/logo.h"

#include <QDir>

#include <algorithm>

#include "ui/lanczos.h"

namespace ui {

std::optional<LogoPictures> load_logo(const QString& folder) {
    const QDir dir(folder);
    const QImage dark(dir.filePath(QStringLiteral("logo_dark.png")));
    const QImage light(dir.filePath(QStringLiteral("logo_light.png")));
    if (dark.isNull() || light.isNull()) return std::nullopt;
    auto width_at_logo_height = [](const QImage& picture) {
        const double aspect = static_cast<double>(picture.width()) / picture.height();
        return static_cast<int>(LOGO_HEIGHT * aspect);
    };
    const int width = std::max(width_at_logo_height(dark), width_at_logo_height(light));
    if (width <= 0) return std::nullopt;
    LogoPictures logo{lanczos_resize(light, width, LOGO_HEIGHT), lanczos_resize(dark, width, LOGO_HEIGHT),
                      QSize(width, LOGO_HEIGHT)};
    if (logo.light.isNull() || logo.dark.isNull()) return std::nullopt;
    return logo;
}

}  // namespace ui
