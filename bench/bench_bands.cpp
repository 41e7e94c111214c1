// Painting a question's 256 bands into the persistent image, beside a plain fill of the same
// image: the floor that no drawing of the whole area can beat.

#include "app/questionlogic.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void paintBands(QImage &image, qint16 shade)
{
    QPainter painter(&image);
    const int rightEdge = image.width() * 15;
    for (int band = 0; band < bandCount; ++band)
        painter.fillRect(bandRect(band, image.height(), rightEdge), bandColor(shade, band));
}

void bands(benchmark::State &state)
{
    QImage image(int(state.range(0)), int(state.range(1)), QImage::Format_RGB32);
    qint16 shade = 0;
    for (auto _ : state) {
        paintBands(image, shade);
        shade = qint16((shade + 1) % 15);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void plainFill(benchmark::State &state)
{
    QImage image(int(state.range(0)), int(state.range(1)), QImage::Format_RGB32);
    int level = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(level, level, 128));
        painter.end();
        level = (level + 10) % 150;
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(plainFill)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(bands)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
