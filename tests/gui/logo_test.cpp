// The logo of the main screen's header: the Lanczos resampler, the reading and sizing of the
// picture pair, and the picture label that follows the appearance.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>

#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gui_support.h"
#include "ui/lanczos.h"
#include "ui/logo.h"
#include "ui/theme.h"
#include "ui/themed_image_label.h"

namespace {

// Random pixels from a seeded mt19937, so each seed gives the same picture on every run; without
// alpha every pixel is opaque.
QImage noise(int w, int h, unsigned seed, bool with_alpha) {
    std::mt19937 rng(seed);
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                                     static_cast<int>(rng() % 256), with_alpha ? static_cast<int>(rng() % 256) : 255));
    return img;
}

QImage solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// The largest difference of any channel of any pixel (premultiplied); both the same size.
int max_difference(const QImage& a, const QImage& b) {
    // Premultiplying first turns colour under full transparency into zero, so two transparent
    // pixels compare equal whatever colour they store.
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < pa.height(); ++y)
        for (int x = 0; x < pa.width(); ++x) {
            const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)})
                worst = std::max(worst, std::abs(d));
        }
    return worst;
}

// Each row names a property and a check. Every row runs, and a failing row is reported by its
// name.
TEST(LanczosResize, KeepsWhatAFaithfulResamplerMustKeep) {
    struct Row {
        const char* name;
        std::function<bool()> holds;
    };
    const std::vector<Row> rows = {
        {"the same size gives the same pixels (no half-pixel shift)",
         [] {
             // Odd sizes with alpha, so a half-pixel shift in either direction would show up as a
             // difference.
             const QImage img = noise(37, 23, 1, true);
             return max_difference(ui::lanczos_resize(img, 37, 23), img) == 0;
         }},
        {"a solid colour stays that colour, shrunk and grown (weights add up to one)",
         [] {
             const QImage img = solid(90, 50, QColor(200, 40, 120, 180));
             // A tolerance of 1 allows for rounding of the premultiplied channels.
             return max_difference(ui::lanczos_resize(img, 31, 17), solid(31, 17, QColor(200, 40, 120, 180))) <= 1 &&
                    max_difference(ui::lanczos_resize(img, 250, 111), solid(250, 111, QColor(200, 40, 120, 180))) <= 1;
         }},
        {"a one-pixel checkerboard shrunk to a third turns grey (the filter widens when shrinking)",
         [] {
             // A checkerboard of single black and white pixels, where 66 to 22 is an exact factor
             // of 3. The check skips 3 pixels at each border and wants red within 8 of 128, the
             // mean grey.
             QImage img(66, 66, QImage::Format_ARGB32);
             for (int y = 0; y < 66; ++y)
                 for (int x = 0; x < 66; ++x) img.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
             const QImage out = ui::lanczos_resize(img, 22, 22);
             for (int y = 3; y < 19; ++y)
                 for (int x = 3; x < 19; ++x)
                     if (std::abs(qRed(out.pixel(x, y)) - 128) > 8) return false;
             return true;
         }},
        {"mirroring before or after resizing gives the same picture (centres line up)",
         [] {
             const QImage img = noise(100, 41, 2, false);
             // Mirroring both axes and resizing 100×41 to 37×64 shrinks one axis and grows the
             // other.
             const QImage a = ui::lanczos_resize(img.mirrored(true, true), 37, 64);
             const QImage b = ui::lanczos_resize(img, 37, 64).mirrored(true, true);
             return max_difference(a, b) <= 1;
         }},
        {"transparent surroundings lend no colour to the edge of an opaque shape",
         [] {
             // A 20-pixel opaque red square in the middle of a transparent 40×40 picture. After
             // resizing, premultiplied red must equal alpha within 1, and green and blue must be
             // zero, so any pixel with coverage is pure red.
             QImage img(40, 40, QImage::Format_ARGB32);
             img.fill(qRgba(0, 0, 0, 0));
             for (int y = 10; y < 30; ++y)
                 for (int x = 10; x < 30; ++x) img.setPixel(x, y, qRgba(255, 0, 0, 255));
             const QImage out = ui::lanczos_resize(img, 17, 17).convertToFormat(QImage::Format_ARGB32_Premultiplied);
             for (int y = 0; y < 17; ++y)
                 for (int x = 0; x < 17; ++x) {
                     const QRgb p = out.pixel(x, y);
                     if (std::abs(qRed(p) - qAlpha(p)) > 1 || qGreen(p) != 0 || qBlue(p) != 0) return false;
                 }
             return true;
         }},
        {"nothing to resize, or no area to resize to, gives a null picture",
         [] {
             // An empty source, a zero width and a negative height each give a null image.
             return ui::lanczos_resize(QImage(), 10, 10).isNull() && ui::lanczos_resize(solid(5, 5, Qt::red), 0, 5).isNull() &&
                    ui::lanczos_resize(solid(5, 5, Qt::red), 5, -1).isNull();
         }},
        {"the result has the asked size",
         [] { return ui::lanczos_resize(noise(300, 100, 3, true), 192, 64).size() == QSize(192, 64); }},
    };
    for (const Row& row : rows) EXPECT_TRUE(row.holds()) << row.name;
}

// Writes a solid picture of that size, or a file that is no picture at all.
void write_picture(const guitest::fs::path& file, std::optional<QSize> size, QColor color) {
    // Writes a PNG of one colour when a size is given; otherwise writes a short text file that no
    // picture reader can decode.
    if (size) {
        ASSERT_TRUE(solid(size->width(), size->height(), color).save(QString::fromStdString(file.string()), "PNG"));
    } else {
        QFile f(QString::fromStdString(file.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
}

// The expected logo is 64 high and as wide as the wider picture at that height. 300×100 gives 300
// × 64 / 100 = 192 whichever picture it is, and 250×90 gives 177.8, truncated to 177. 1×100 gives
// 0.64, truncated to 0, so there is no logo. A missing or unreadable picture of either kind also
// gives none.
TEST(Logo, BothPicturesAtTheWiderWidthAtHeight64OrNoneAtAll) {
    struct Picture {
        bool present;
        std::optional<QSize> size;  // nullopt: a file that is no picture
    };
    struct Row {
        Picture dark, light;
        std::optional<QSize> expected;
    };
    const Picture none{false, std::nullopt};
    const std::vector<Row> rows = {
        {{true, QSize(300, 100)}, {true, QSize(200, 100)}, QSize(192, 64)},
        {{true, QSize(200, 100)}, {true, QSize(300, 100)}, QSize(192, 64)},
        {{true, QSize(250, 90)}, {true, QSize(250, 90)}, QSize(177, 64)},  // 177.8 is truncated
        {none, none, std::nullopt},
        {{true, QSize(300, 100)}, none, std::nullopt},
        {none, {true, QSize(300, 100)}, std::nullopt},
        {{true, QSize(1, 100)}, {true, QSize(1, 100)}, std::nullopt},  // no width at height 64
        {{true, std::nullopt}, {true, QSize(300, 100)}, std::nullopt},
    };
    for (const Row& row : rows) {
        // A fresh temporary folder for each row keeps one row's files out of the next.
        guitest::TempDir dir("logo");
        // Dark is red and light is blue, so the colour at the middle tells which picture ended up
        // in which slot.
        if (row.dark.present) write_picture(dir.path / "logo_dark.png", row.dark.size, Qt::red);
        if (row.light.present) write_picture(dir.path / "logo_light.png", row.light.size, Qt::blue);
        const auto logo = ui::load_logo(QString::fromStdString(dir.path.string()));
        SCOPED_TRACE(row.expected ? "a logo" : "no logo");
        ASSERT_EQ(logo.has_value(), row.expected.has_value());
        if (!logo) continue;
        EXPECT_EQ(logo->size, *row.expected);
        EXPECT_EQ(logo->dark.size(), *row.expected);
        EXPECT_EQ(logo->light.size(), *row.expected);
        // Mid-width at row 32, the middle of the 64-pixel height, well inside the solid colour.
        const QPoint middle(row.expected->width() / 2, 32);
        EXPECT_EQ(QColor(logo->dark.pixel(middle)), QColor(Qt::red));
        EXPECT_EQ(QColor(logo->light.pixel(middle)), QColor(Qt::blue));
    }
}

TEST(ThemedImageLabel, ShowsThePictureOfTheAppearanceAndFollowsEveryThemeChange) {
    guitest::app();
    ui::initialise_ui_components();
    {
        // Made in an inner block so that it is destroyed before the registry check below. The
        // first picture is blue and the second red.
        ui::ThemedImageLabel label(nullptr, solid(20, 64, Qt::blue), solid(20, 64, Qt::red), QSize(20, 64));
        EXPECT_EQ(label.sizeHint(), QSize(20, 64));
        auto centre = [&] { return QColor(label.grab().toImage().pixel(10, 32)); };
        // Before any set_theme call here, the label shows red, the same as after set_theme("dark")
        // below.
        EXPECT_EQ(centre(), QColor(Qt::red));
        ui::set_theme("light");
        EXPECT_EQ(centre(), QColor(Qt::blue));
        ui::set_theme("dark");
        EXPECT_EQ(centre(), QColor(Qt::red));
    }
    // With the label gone the theme registry is empty, so the label takes itself out of the
    // registry when it is destroyed.
    EXPECT_EQ(ui::theme_registry().size(), 0u);
}

}  // namespace
