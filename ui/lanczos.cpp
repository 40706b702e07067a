#include "ui/lanczos.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace ui {

namespace {

constexpr double LOBES = 3.0;

double lanczos3(double x) {
    x = std::fabs(x);
    if (x < 1e-9) return 1.0;
    if (x >= LOBES) return 0.0;
    const double px = std::numbers::pi * x;
    return LOBES * std::sin(px) * std::sin(px / LOBES) / (px * px);
}

// The source pixels one output pixel takes, and their weights (summing to 1).
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// For each of out pixels along a line of in pixels: which inputs count and how much. Pixel
// centres lie at i + 0.5 on both lines; when shrinking, the filter widens by the scale so that
// every input pixel contributes.
std::vector<Taps> taps_for(int in, int out) {
    const double scale = static_cast<double>(in) / out;
    const double widen = std::max(scale, 1.0);
    const double support = LOBES * widen;
    std::vector<Taps> all(static_cast<std::size_t>(out));
    for (int o = 0; o < out; ++o) {
        const double centre = (o + 0.5) * scale;
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int hi = std::min(in, static_cast<int>(std::ceil(centre + support)));
        Taps& t = all[static_cast<std::size_t>(o)];
        t.first = lo;
        double sum = 0.0;
        std::vector<double> w;
        for (int i = lo; i < hi; ++i) {
            w.push_back(lanczos3((i + 0.5 - centre) / widen));
            sum += w.back();
        }
        if (std::fabs(sum) < 1e-12) {
            // Cannot happen for a proper window; keep the nearest pixel rather than divide by 0.
            t.first = std::clamp(static_cast<int>(centre), 0, in - 1);
            t.weights = {1.0f};
            continue;
        }
        for (double v : w) t.weights.push_back(static_cast<float>(v / sum));
    }
    return all;
}

using Pixel = std::array<float, 4>;  // premultiplied b, g, r, a as in memory order of ARGB32

}  // namespace

QImage lanczos_resize(const QImage& picture, int width, int height) {
    if (picture.isNull() || width <= 0 || height <= 0) return {};
    const QImage src = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width();
    const int sh = src.height();

    // Rows first: sh rows of width pixels.
    const std::vector<Taps> across = taps_for(sw, width);
    std::vector<Pixel> mid(static_cast<std::size_t>(width) * static_cast<std::size_t>(sh));
    for (int y = 0; y < sh; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const Taps& t = across[static_cast<std::size_t>(x)];
            Pixel acc{};
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const QRgb p = line[t.first + static_cast<int>(k)];
                const float w = t.weights[k];
                acc[0] += w * static_cast<float>(qBlue(p));
                acc[1] += w * static_cast<float>(qGreen(p));
                acc[2] += w * static_cast<float>(qRed(p));
                acc[3] += w * static_cast<float>(qAlpha(p));
            }
            mid[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = acc;
        }
    }

    // Then the columns.
    const std::vector<Taps> down = taps_for(sh, height);
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        const Taps& t = down[static_cast<std::size_t>(y)];
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            Pixel acc{};
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const Pixel& p =
                    mid[static_cast<std::size_t>(t.first + static_cast<int>(k)) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x)];
                const float w = t.weights[k];
                for (int c = 0; c < 4; ++c) acc[static_cast<std::size_t>(c)] += w * p[static_cast<std::size_t>(c)];
            }
            // The filter's lobes overshoot at sharp edges: clamp, and keep each colour within the
            // alpha, as premultiplied colour must be.
            const int a = std::clamp(static_cast<int>(std::lround(acc[3])), 0, 255);
            auto channel = [a](float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, a); };
            line[x] = qRgba(channel(acc[2]), channel(acc[1]), channel(acc[0]), a);
        }
    }
    return out;
}

}  // namespace ui
