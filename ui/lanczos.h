#pragma once
// Picture resizing with the Lanczos filter (three lobes), which keeps a logo's edges sharp where
// Qt's own smooth scaling (bilinear or area averaging) softens them.
#include <QImage>

namespace ui {

// The picture resized to width by height, separably: first along the rows, then along the
// columns, in premultiplied colour so that transparent pixels lend no colour to their
// neighbours. A null picture or a size without area gives a null picture.
QImage lanczos_resize(const QImage& picture, int width, int height);

}  // namespace ui
