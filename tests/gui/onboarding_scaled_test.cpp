// The macOS wizard's pictures on a display with two device pixels per unit (the program runs with
// QT_SCALE_FACTOR=2): each picture is kept at twice the display size in pixels, so it is shown
// sharp at the display size.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <string>

#include "onboarding_support.h"

namespace {

using namespace guitest;
using onboarding::OnboardingWizard;

class ScaledOnboarding : public OnboardingTest {};

std::string text(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

TEST_F(ScaledOnboarding, APictureIsKeptAtTwiceTheDisplaySizeInPixels) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0) << "the program runs with QT_SCALE_FACTOR=2";

    // A picture larger than the display size, red on its left half and blue on its right.
    TempDir dir("onboarding-scaled");
    const fs::path pictures = dir.path / "assets" / "onboarding";
    fs::create_directories(pictures);
    QImage picture(1200, 780, QImage::Format_RGB32);
    picture.fill(QColor("#C03030"));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = picture.width() / 2; x < picture.width(); ++x) picture.setPixelColor(x, y, QColor("#3060C0"));
    ASSERT_TRUE(picture.save(QString::fromStdString((pictures / "step3.png").string())));

    QWidget main;
    Parts parts;
    parts.program_folder = QString::fromStdString(dir.path.string());
    auto* w = static_cast<OnboardingWizard*>(make_window(Kind::mac_wizard, &main, {}, parts));
    ASSERT_EQ(w->devicePixelRatio(), 2);

    ASSERT_EQ(w->image_cache.count("step3.png"), 1u);
    const QImage& kept = w->image_cache.at("step3.png");
    EXPECT_EQ(text(kept.size()), "1000x650");
    EXPECT_EQ(kept.devicePixelRatio(), 2.0);

    walk_to(w, 2);
    settle(w);
    const QPixmap shown = w->image_label->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(text(shown.size()), "1000x650") << "device pixels";
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    EXPECT_EQ(text(shown.deviceIndependentSize().toSize()), "500x325");
    EXPECT_EQ(text(w->image_label->size()), "500x325") << "the label takes the display size in units";

    // Drawn whole: red at the left end, blue at the right end.
    const int middle = w->image_label->height() / 2;
    EXPECT_EQ(hex(painted(w->image_label, {4, middle})), "#C03030");
    EXPECT_EQ(hex(painted(w->image_label, {w->image_label->width() - 5, middle})), "#3060C0");
}

}  // namespace
