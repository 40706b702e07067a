#pragma once
// A picture with a light and a dark version that shows the one of the current appearance and
// follows every theme change.
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QWidget>

namespace ui {

class ThemedImageLabel : public QWidget {
public:
    // Both pictures are drawn at size (in the toolkit's scaled units).
    ThemedImageLabel(QWidget* parent, const QImage& light, const QImage& dark, QSize size);

    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }
    // The picture of the current appearance.
    const QPixmap& shown() const;

    void on_theme_change();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap light_;
    QPixmap dark_;
    QSize size_;
};

}  // namespace ui
