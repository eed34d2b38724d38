// Painting a turned picture the size of the bonus wheel (900 px square) onto a 2208×1242 frame:
// Cairo's own bilinear path against the blitter the renderer uses for turned art and layers, on one
// thread and in bands on two.
#include "engine/host/AffineBlit.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>

namespace {

struct Frame {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2208, 1242);
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 900);
    Frame() {
        cairo_t* cr = cairo_create(picture);
        // Sixteen slices of two colours with a ring of detail, like the wheel's picture.
        for (int i = 0; i < 16; ++i) {
            cairo_move_to(cr, 450, 450);
            cairo_arc(cr, 450, 450, 445, i * M_PI / 8, (i + 1) * M_PI / 8);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, i % 2 ? 0.8 : 0.3, 0.4, i % 2 ? 0.2 : 0.9, 1);
            cairo_fill(cr);
        }
        cairo_set_line_width(cr, 3);
        for (int r = 60; r < 440; r += 24) {
            cairo_arc(cr, 450, 450, r, 0, 2 * M_PI);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(picture);
    }
    ~Frame() {
        cairo_surface_destroy(target);
        cairo_surface_destroy(picture);
    }
    static cairo_matrix_t turn(double radians) {
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, 1104.3, 620.6);
        cairo_matrix_rotate(&m, radians);
        cairo_matrix_translate(&m, -450, -450);
        return m;
    }
    // The picture turned by `radians` onto the middle of the frame, for the blitter.
    engine::AffineBlit blit(double radians) const {
        const cairo_matrix_t m = turn(radians);
        return {cairo_image_surface_get_data(picture), cairo_image_surface_get_stride(picture), 900, 900, m.xx, m.yx,
                m.xy, m.yy, m.x0, m.y0, 1};
    }
    std::uint8_t* pixels() const { return cairo_image_surface_get_data(target); }
    int stride() const { return cairo_image_surface_get_stride(target); }
};

void BM_TurnedPicture_Cairo(benchmark::State& state) {
    Frame f;
    double angle = 0.1;
    for (auto _ : state) {
        const cairo_matrix_t m = Frame::turn(angle += 0.013);
        cairo_t* cr = cairo_create(f.target);
        cairo_set_matrix(cr, &m);
        cairo_set_source_surface(cr, f.picture, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
}
BENCHMARK(BM_TurnedPicture_Cairo)->Unit(benchmark::kMillisecond);

void BM_TurnedPicture_Blit(benchmark::State& state) {
    Frame f;
    double angle = 0.1;
    for (auto _ : state) engine::blitAffineOver(f.blit(angle += 0.013), f.pixels(), f.stride(), 0, 0, 2208, 1242);
}
BENCHMARK(BM_TurnedPicture_Blit)->Unit(benchmark::kMillisecond);

// The same, walking only the disc's outline instead of its whole square, and with the nearest pixel
// instead of four filtered (as a wheel spinning fast is drawn).
void BM_TurnedPicture_BlitOutline(benchmark::State& state) {
    Frame f;
    const engine::AffineOutline outline = engine::outlineOf(
        cairo_image_surface_get_data(f.picture), cairo_image_surface_get_stride(f.picture), 900, 900);
    double angle = 0.1;
    for (auto _ : state) {
        engine::AffineBlit blit = f.blit(angle += 0.013);
        blit.nearest = state.range(0) != 0;
        blit.outline = &outline;
        engine::blitAffineOver(blit, f.pixels(), f.stride(), 0, 0, 2208, 1242);
    }
}
BENCHMARK(BM_TurnedPicture_BlitOutline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same, in bands shared with the renderer's helper thread (real time: the frame waits for both).
void BM_TurnedPicture_Bands(benchmark::State& state) {
    Frame f;
    double angle = 0.1;
    for (auto _ : state)
        engine::blitAffineOverInBands(f.blit(angle += 0.013), f.pixels(), f.stride(), 0, 0, 2208, 1242);
}
BENCHMARK(BM_TurnedPicture_Bands)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
