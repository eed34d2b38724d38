#include "engine/host/AffineBlit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numbers>
#include <thread>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

#if !defined(__SSE2__)
// The four channels of a pixel in 16-bit lanes (B, R, G, A from the low end), so that one 64-bit
// multiply weighs all of them.
inline std::uint64_t spread(std::uint32_t p) {
    const std::uint64_t x = p;
    return (x | (x << 24)) & 0x00ff00ff00ff00ffULL;
}
#endif

// The x range [from, to) of a row where lo <= a + b·x < hi, within [from, to).
void narrow(double a, double b, double lo, double hi, int& from, int& to) {
    if (std::fabs(b) < 1e-12) {
        if (!(a >= lo && a < hi)) to = from;
        return;
    }
    double e0 = (lo - a) / b, e1 = (hi - a) / b;
    if (e0 > e1) std::swap(e0, e1);
    // One pixel of slack on each side: the loop checks each sample exactly.
    from = std::max(from, static_cast<int>(std::max(-1e9, std::floor(e0))) - 1);
    to = std::min(to, static_cast<int>(std::min(1e9, std::ceil(e1))) + 1);
}

// A thread that helps paint the bands of one area, started on first use and kept for the life of
// the process: a frame hands it work without creating a thread. Both threads take bands until none
// is left, so a helper that is slow to wake (the raster worker has the other core) costs nothing:
// this thread then paints every band itself.
class BandPainter {
public:
    static BandPainter* instance() {
        if (std::thread::hardware_concurrency() < 2) return nullptr;
        static BandPainter painter;
        return &painter;
    }

    ~BandPainter() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _quit = true;
        }
        _wake.notify_one();
        _thread.join();
    }

    // Calls paint(i) once for each i in [0, bands), on this thread and the helper; returns when all
    // are done. False (nothing painted) while another thread has the helper.
    template <typename Paint>
    bool run(int bands, Paint&& paint) {
        std::unique_lock<std::mutex> user(_user, std::try_to_lock);
        if (!user.owns_lock()) return false;
        Job job{bands, [](void* f, int i) { (*static_cast<std::remove_reference_t<Paint>*>(f))(i); }, &paint};
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _job = &job;
        }
        _wake.notify_one();
        job.work();
        std::unique_lock<std::mutex> lock(_mutex);
        // Not started: it never will be, for this job.
        if (!_helping) _job = nullptr;
        _finished.wait(lock, [this] { return !_helping; });
        return true;
    }

private:
    struct Job {
        int bands;
        void (*call)(void*, int);
        void* paint;
        std::atomic<int> next{0};
        void work() {
            for (int i = next.fetch_add(1); i < bands; i = next.fetch_add(1)) call(paint, i);
        }
    };

    BandPainter() : _thread([this] { loop(); }) {}

    void loop() {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _job != nullptr || _quit; });
            if (_quit) return;
            Job* job = _job;
            _job = nullptr;
            _helping = true;
            lock.unlock();
            job->work();
            lock.lock();
            _helping = false;
            _finished.notify_one();
        }
    }

    std::mutex _user;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _finished;
    Job* _job = nullptr;
    bool _helping = false;
    bool _quit = false;
    // Last: it starts running loop() as it is made.
    std::thread _thread;
};

}  // namespace

namespace {

// What both blits share: the map inverted, and for each target row the pixels whose samples can
// land on the raster (and inside its outline), with the first sample in 16.16 fixed point in the
// raster's pixel-index space (pixel centres at whole numbers).
class RowWalk {
public:
    static constexpr double kOne = 65536.0;

    // False when the map cannot be inverted.
    bool init(const AffineBlit& b) {
        const double det = b.xx * b.yy - b.xy * b.yx;
        if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return false;
        _b = &b;
        ixx = b.yy / det;
        ixy = -b.xy / det;
        iyx = -b.yx / det;
        iyy = b.xx / det;
        ix0 = -(ixx * b.x0 + ixy * b.y0);
        iy0 = -(iyx * b.x0 + iyy * b.y0);
        du = std::llround(ixx * kOne);
        dv = std::llround(iyx * kOne);
        // Each half-plane of the outline along a target row: c0 + c1·(y + 0.5) + slope·x <= 0, with
        // everything but y worked out once (a row then costs a multiply-add per plane).
        _planes = 0;
        if (b.outline != nullptr) {
            for (int k = 0; k < b.outline->count; ++k) {
                const AffineOutline::Plane& q = b.outline->planes[k];
                Edge& e = _edges[_planes++];
                e.c0 = q.nx * (ixx * 0.5 + ix0) + q.ny * (iyx * 0.5 + iy0) - q.d;
                e.c1 = q.nx * ixy + q.ny * iyy;
                e.slope = q.nx * ixx + q.ny * iyx;
                e.inverse = std::fabs(e.slope) < 1e-12 ? 0 : 1 / e.slope;
            }
        }
        return true;
    }

    // Row y of [x0, x1): false when no sample of it lands on the raster.
    bool row(int y, int x0, int x1, int& from, int& to, std::int64_t& fu, std::int64_t& fv) const {
        const AffineBlit& b = *_b;
        // Sample point of pixel centre x + 0.5, in the raster's pixel-index space (centres at + 0.5).
        const double cy = y + 0.5;
        const double au = ixx * 0.5 + ixy * cy + ix0 - 0.5;
        const double av = iyx * 0.5 + iyy * cy + iy0 - 0.5;
        // Samples are stepped from where the row meets the raster, wherever the clip and the
        // outline start it: the same pixel gets the same sample in every band, clip and copy.
        int anchor = -(1 << 30);
        to = 1 << 30;
        narrow(au, ixx, -1, b.srcWidth, anchor, to);
        narrow(av, iyx, -1, b.srcHeight, anchor, to);
        from = std::max(anchor, x0);
        to = std::min(to, x1);
        // (A row that meets the raster far off the target is stepped from the clip, as the drift
        // of a long walk would cost more than clip-independence is worth.)
        if (anchor < x0 - 4096) anchor = from;
        for (int k = 0; k < _planes && from < to; ++k) {
            const Edge& e = _edges[k];
            const double at = e.c0 + e.c1 * cy;
            if (e.inverse == 0) {
                if (at > 0) to = from;
                continue;
            }
            // One pixel of slack, as narrow() has.
            const double edge = std::clamp(-at * e.inverse, -1e9, 1e9);
            if (e.slope > 0)
                to = std::min(to, static_cast<int>(std::ceil(edge)) + 1);
            else
                from = std::max(from, static_cast<int>(std::floor(edge)) - 1);
        }
        if (from >= to) return false;
        fu = std::llround((au + ixx * anchor) * kOne) + (from - anchor) * du;
        fv = std::llround((av + iyx * anchor) * kOne) + (from - anchor) * dv;
        return true;
    }

    // paint(out, from, to, fu, fv) for each row of [x0, x1) × [y0, y1) some sample of which lands on
    // the raster: `out` is the target row, fu and fv the first sample.
    template <typename Paint>
    void forEachRow(std::uint8_t* dst, int dstStride, int x0, int y0, int x1, int y1, Paint&& paint) const {
        for (int y = y0; y < y1; ++y) {
            int from, to;
            std::int64_t fu, fv;
            if (!row(y, x0, x1, from, to, fu, fv)) continue;
            paint(reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dstStride), from,
                  to, fu, fv);
        }
    }

    double ixx = 1, ixy = 0, iyx = 0, iyy = 1, ix0 = 0, iy0 = 0;
    std::int64_t du = 0, dv = 0;

private:
    struct Edge {
        double c0, c1, slope, inverse;
    };
    const AffineBlit* _b = nullptr;
    Edge _edges[AffineOutline::kMaxPlanes];
    int _planes = 0;
};

// `s` (premultiplied) over the pixel at `out`.
inline void over(std::uint32_t* out, std::uint32_t s) {
    const std::uint32_t sa = s >> 24;
    if (sa == 255) {
        *out = s;
    } else if (s != 0) {
        const std::uint32_t inv = 255 - sa, d = *out;
        std::uint32_t rb = (d & 0x00ff00ffu) * inv + 0x00800080u;
        rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
        std::uint32_t ag = ((d >> 8) & 0x00ff00ffu) * inv + 0x00800080u;
        ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
        *out = s + (rb | ag);
    }
}

// `s` times a256 / 256.
inline std::uint32_t faded(std::uint32_t s, unsigned a256) {
    if (a256 >= 256) return s;
    const std::uint32_t rb = ((s & 0x00ff00ffu) * a256 >> 8) & 0x00ff00ffu;
    const std::uint32_t ag = (((s >> 8) & 0x00ff00ffu) * a256) & 0xff00ff00u;
    return rb | ag;
}

// The four raster pixels around a sample, filtered.
inline std::uint32_t bilinear(const AffineBlit& b, std::int64_t fu, std::int64_t fv, std::int64_t maxX,
                              std::int64_t maxY, bool& none) {
    // Arithmetic shifts: the floor also left of and above the raster.
    const std::int64_t su = fu >> 16, sv = fv >> 16;
    const std::uint32_t* r0;
    const std::uint32_t* r1;
    std::uint32_t edge[4];
    none = false;
    if (su >= 0 && su < maxX && sv >= 0 && sv < maxY) {
        r0 = reinterpret_cast<const std::uint32_t*>(b.src + static_cast<std::ptrdiff_t>(sv) * b.srcStride) +
             su;
        r1 = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(r0) + b.srcStride);
    } else {
        // At the raster's edge the neighbours outside it are transparent, as Cairo has it.
        if (su < -1 || sv < -1 || su > maxX || sv > maxY) {
            none = true;
            return 0;
        }
        auto tap = [&](std::int64_t x, std::int64_t y) -> std::uint32_t {
            if (x < 0 || y < 0 || x > maxX || y > maxY) return 0;
            return reinterpret_cast<const std::uint32_t*>(b.src +
                                                          static_cast<std::ptrdiff_t>(y) * b.srcStride)[x];
        };
        edge[0] = tap(su, sv);
        edge[1] = tap(su + 1, sv);
        edge[2] = tap(su, sv + 1);
        edge[3] = tap(su + 1, sv + 1);
        r0 = edge;
        r1 = edge + 2;
    }
    const std::uint32_t p00 = r0[0], p10 = r0[1], p01 = r1[0], p11 = r1[1];
    if ((p00 | p10 | p01 | p11) == 0) {
        none = true;
        return 0;
    }
    // Inside a flat area (most of a slice or a panel) filtering changes nothing.
    if (p00 == p10 && p00 == p01 && p00 == p11) return p00;
    const unsigned wy = static_cast<unsigned>((fv >> 9) & 127), wx = static_cast<unsigned>((fu >> 9) & 127);
#if defined(__SSE2__)
    // Down each column first (16-bit lanes stay under 2^15), then across with one multiply-add.
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1)), zero);
    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(128 - wy))),
                                    _mm_mullo_epi16(bottom, _mm_set1_epi16(static_cast<short>(wy))));
    const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
    __m128i h = _mm_madd_epi16(pairs, _mm_set1_epi32(static_cast<int>((wx << 16) | (128 - wx))));
    h = _mm_srli_epi32(_mm_add_epi32(h, _mm_set1_epi32(1 << 13)), 14);
    h = _mm_packs_epi32(h, h);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(h, h)));
#else
    // Down each column first (lanes stay under 2^15), then across in 32-bit lanes.
    const std::uint64_t left = spread(p00) * (128 - wy) + spread(p01) * wy;
    const std::uint64_t right = spread(p10) * (128 - wy) + spread(p11) * wy;
    constexpr std::uint64_t kLanes = 0x0000ffff0000ffffULL;
    const std::uint64_t lo =
        (((left & kLanes) * (128 - wx) + (right & kLanes) * wx + 0x0000200000002000ULL) >> 14);
    const std::uint64_t hi =
        ((((left >> 16) & kLanes) * (128 - wx) + ((right >> 16) & kLanes) * wx + 0x0000200000002000ULL) >>
         14);
    return static_cast<std::uint32_t>((lo & 0xff) | ((hi & 0xff) << 16) | (((lo >> 32) & 0xff) << 8) |
                                      (((hi >> 32) & 0xff) << 24));
#endif
}

}  // namespace

AffineOutline outlineOf(const std::uint8_t* src, int srcStride, int srcWidth, int srcHeight) {
    std::vector<int> first(static_cast<std::size_t>(std::max(0, srcHeight))), last(first.size());
    for (int y = 0; y < srcHeight; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * srcStride);
        int f = 0, l = srcWidth - 1;
        while (f < srcWidth && (row[f] >> 24) == 0) ++f;
        while (l > f && (row[l] >> 24) == 0) --l;
        first[static_cast<std::size_t>(y)] = f;
        last[static_cast<std::size_t>(y)] = f < srcWidth ? l : -1;
    }
    return outlineOfRows(first.data(), last.data(), srcWidth, srcHeight);
}

AffineOutline outlineOfRows(const int* first, const int* last, int srcWidth, int srcHeight) {
    AffineOutline outline;
    constexpr int n = AffineOutline::kMaxPlanes;
    static const auto directions = [] {
        std::array<std::pair<double, double>, n> d{};
        for (int k = 0; k < n; ++k) d[k] = {std::cos(k * 2 * std::numbers::pi / n), std::sin(k * 2 * std::numbers::pi / n)};
        return d;
    }();
    std::array<double, n> support;
    support.fill(-1e300);
    bool any = false;
    for (int y = 0; y < srcHeight; ++y) {
        if (first[y] > last[y]) continue;
        any = true;
        for (int k = 0; k < n; ++k) {
            const auto [nx, ny] = directions[k];
            const double x = nx >= 0 ? last[y] + 1 : first[y], yy = ny >= 0 ? y + 1 : y;
            support[k] = std::max(support[k], nx * x + ny * yy);
        }
    }
    if (!any) {
        outline.empty = true;
        return outline;
    }
    for (int k = 0; k < n; ++k) {
        const auto [nx, ny] = directions[k];
        // Filtering reaches a pixel and a half past the last pixel that shows.
        const double d = support[k] + 1.5;
        const double whole = std::max(0.0, nx * srcWidth) + std::max(0.0, ny * srcHeight);
        if (d < whole - 1)
            outline.planes[outline.count++] = {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(d)};
    }
    return outline;
}

bool blitAffineOver(const AffineBlit& b, std::uint8_t* dst, int dstStride, int x0, int y0, int x1, int y1) {
    RowWalk walk;
    if (!walk.init(b)) return false;
    if (b.srcWidth < 1 || b.srcHeight < 1 || x1 <= x0 || y1 <= y0) return true;
    if (b.outline != nullptr && b.outline->empty) return true;
    const unsigned a256 = static_cast<unsigned>(std::lround(std::clamp(b.alpha, 0.0f, 1.0f) * 256));
    if (a256 == 0) return true;
    // The last column and row: a sample there has neighbours outside.
    const std::int64_t maxX = b.srcWidth - 1, maxY = b.srcHeight - 1;
    const std::int64_t du = walk.du, dv = walk.dv;
    if (b.nearest) {
        walk.forEachRow(dst, dstStride, x0, y0, x1, y1,
                        [&](std::uint32_t* out, int from, int to, std::int64_t fu, std::int64_t fv) {
                            // Rounded to the nearest pixel centre.
                            fu += 1 << 15;
                            fv += 1 << 15;
                            for (int x = from; x < to; ++x, fu += du, fv += dv) {
                                const std::int64_t su = fu >> 16, sv = fv >> 16;
                                if (su < 0 || sv < 0 || su > maxX || sv > maxY) continue;
                                const std::uint32_t s = reinterpret_cast<const std::uint32_t*>(
                                    b.src + static_cast<std::ptrdiff_t>(sv) * b.srcStride)[su];
                                if (s != 0) over(out + x, faded(s, a256));
                            }
                        });
        return true;
    }
    walk.forEachRow(dst, dstStride, x0, y0, x1, y1,
                    [&](std::uint32_t* out, int from, int to, std::int64_t fu, std::int64_t fv) {
                        for (int x = from; x < to; ++x, fu += du, fv += dv) {
                            bool none;
                            const std::uint32_t s = bilinear(b, fu, fv, maxX, maxY, none);
                            if (!none) over(out + x, faded(s, a256));
                        }
                    });
    return true;
}

bool blitAffineMaskOver(const AffineBlit& b, std::uint32_t color, std::uint8_t* dst, int dstStride, int x0, int y0,
                        int x1, int y1) {
    RowWalk walk;
    if (!walk.init(b)) return false;
    if (b.srcWidth < 1 || b.srcHeight < 1 || x1 <= x0 || y1 <= y0) return true;
    const double ixx = walk.ixx, iyy = walk.iyy, ix0 = walk.ix0, iy0 = walk.iy0;
    const unsigned a256 = static_cast<unsigned>(std::lround(std::clamp(b.alpha, 0.0f, 1.0f) * 256));
    if (a256 == 0 || color == 0) return true;
    // The colour at full coverage with the blit's alpha, spread for one multiply per pair of channels.
    const std::uint32_t full = faded(color, a256);
    const std::uint32_t fullRB = full & 0x00ff00ffu, fullAG = (full >> 8) & 0x00ff00ffu;
    const std::int64_t maxX = b.srcWidth - 1, maxY = b.srcHeight - 1;
    constexpr double kOne = RowWalk::kOne;
    auto cover = [&](std::uint32_t* out, unsigned cov) {
        over(out, cov >= 256 ? full : (((fullRB * cov) >> 8) & 0x00ff00ffu) | ((fullAG * cov) & 0xff00ff00u));
    };
    if (b.xy == 0 && b.yx == 0) {
        // Upright (text growing or shrinking): each column's two taps and weight are worked out once
        // for the whole rectangle, and a row between two empty raster rows is skipped.
        struct Column {
            int i0, i1;
            bool v0, v1;
            unsigned wx;
        };
        thread_local std::vector<Column> columns;
        thread_local std::vector<std::uint8_t> emptyRows;
        columns.resize(static_cast<std::size_t>(x1 - x0));
        for (int x = x0; x < x1; ++x) {
            const std::int64_t fu = std::llround((ixx * (x + 0.5) + ix0 - 0.5) * kOne);
            const std::int64_t su = fu >> 16;
            Column& c = columns[static_cast<std::size_t>(x - x0)];
            c.v0 = su >= 0 && su <= maxX;
            c.v1 = su + 1 >= 0 && su + 1 <= maxX;
            c.i0 = c.v0 ? static_cast<int>(su) : 0;
            c.i1 = c.v1 ? static_cast<int>(su + 1) : 0;
            c.wx = static_cast<unsigned>((fu >> 9) & 127);
        }
        // Looked at only for the raster rows this rectangle reaches (2: not looked at yet).
        emptyRows.assign(static_cast<std::size_t>(b.srcHeight), 2);
        auto inked = [&](std::int64_t y) {
            if (y < 0 || y > maxY) return false;
            std::uint8_t& e = emptyRows[static_cast<std::size_t>(y)];
            if (e == 2) {
                const std::uint8_t* row = b.src + static_cast<std::ptrdiff_t>(y) * b.srcStride;
                e = std::all_of(row, row + b.srcWidth, [](std::uint8_t v) { return v == 0; }) ? 1 : 0;
            }
            return e == 0;
        };
        for (int y = y0; y < y1; ++y) {
            const std::int64_t fv = std::llround((iyy * (y + 0.5) + iy0 - 0.5) * kOne);
            const std::int64_t sv = fv >> 16;
            const bool t0 = inked(sv);
            const bool t1 = inked(sv + 1);
            if (!t0 && !t1) continue;
            const unsigned wy = static_cast<unsigned>((fv >> 9) & 127);
            const std::uint8_t* r0 = t0 ? b.src + static_cast<std::ptrdiff_t>(sv) * b.srcStride : nullptr;
            const std::uint8_t* r1 = t1 ? b.src + static_cast<std::ptrdiff_t>(sv + 1) * b.srcStride : nullptr;
            auto* out = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dstStride);
            for (int x = x0; x < x1; ++x) {
                const Column& c = columns[static_cast<std::size_t>(x - x0)];
                const unsigned c00 = t0 && c.v0 ? r0[c.i0] : 0, c10 = t0 && c.v1 ? r0[c.i1] : 0;
                const unsigned c01 = t1 && c.v0 ? r1[c.i0] : 0, c11 = t1 && c.v1 ? r1[c.i1] : 0;
                if ((c00 | c10 | c01 | c11) == 0) continue;
                const unsigned left = c00 * (128 - wy) + c01 * wy, right = c10 * (128 - wy) + c11 * wy;
                const unsigned cov = ((left * (128 - c.wx) + right * c.wx + (1u << 13)) >> 14) * 257 >> 8;
                if (cov != 0) cover(out + x, cov);
            }
        }
        return true;
    }
    const std::int64_t du = walk.du, dv = walk.dv;
    walk.forEachRow(
        dst, dstStride, x0, y0, x1, y1,
        [&](std::uint32_t* out, int from, int to, std::int64_t fu, std::int64_t fv) {
            for (int x = from; x < to; ++x, fu += du, fv += dv) {
                const std::int64_t su = fu >> 16, sv = fv >> 16;
                if (su < -1 || sv < -1 || su > maxX || sv > maxY) continue;
                unsigned c00, c10, c01, c11;
                if (su >= 0 && su < maxX && sv >= 0 && sv < maxY) {
                    const std::uint8_t* r0 = b.src + static_cast<std::ptrdiff_t>(sv) * b.srcStride + su;
                    c00 = r0[0];
                    c10 = r0[1];
                    c01 = r0[b.srcStride];
                    c11 = r0[b.srcStride + 1];
                } else {
                    // Transparent outside the raster, as Cairo has it.
                    auto tap = [&](std::int64_t tx, std::int64_t ty) -> unsigned {
                        if (tx < 0 || ty < 0 || tx > maxX || ty > maxY) return 0;
                        return b.src[static_cast<std::ptrdiff_t>(ty) * b.srcStride + tx];
                    };
                    c00 = tap(su, sv);
                    c10 = tap(su + 1, sv);
                    c01 = tap(su, sv + 1);
                    c11 = tap(su + 1, sv + 1);
                }
                if ((c00 | c10 | c01 | c11) == 0) continue;
                const unsigned wy = static_cast<unsigned>((fv >> 9) & 127),
                               wx = static_cast<unsigned>((fu >> 9) & 127);
                const unsigned left = c00 * (128 - wy) + c01 * wy, right = c10 * (128 - wy) + c11 * wy;
                // Coverage 0..256.
                const unsigned cov = ((left * (128 - wx) + right * wx + (1u << 13)) >> 14) * 257 >> 8;
                if (cov != 0) cover(out + x, cov);
            }
        });
    return true;
}

namespace {

// Rows [y0, y1) cut into bands that this thread and the helper paint side by side, when the blit
// paints at least `banded` pixels (below, the hand-over costs more than the bands save);
// paint(from, to) paints one band.
template <typename Paint>
bool paintInBands(const AffineBlit& blit, int x0, int y0, int x1, int y1, double banded, Paint&& paint) {
    constexpr int kBands = 8;
    BandPainter* painter = BandPainter::instance();
    // What the raster covers on the target, when that is less than the area asked for.
    const double mapped = std::fabs(blit.xx * blit.yy - blit.xy * blit.yx) * blit.srcWidth * blit.srcHeight;
    if (painter == nullptr || std::min(static_cast<double>(x1 - x0) * (y1 - y0), mapped) < banded ||
        y1 - y0 < kBands)
        return paint(y0, y1);
    // Whether the map can be inverted is the same for every band.
    std::atomic<bool> painted{true};
    auto band = [&](int i) {
        const int from = y0 + (y1 - y0) * i / kBands, to = y0 + (y1 - y0) * (i + 1) / kBands;
        if (!paint(from, to)) painted = false;
    };
    if (!painter->run(kBands, band)) return paint(y0, y1);
    return painted;
}

}  // namespace

void paintRowsInBands(int y0, int y1, const std::function<void(int, int)>& paint) {
    constexpr int kBands = 8;
    BandPainter* painter = BandPainter::instance();
    auto band = [&](int i) { paint(y0 + (y1 - y0) * i / kBands, y0 + (y1 - y0) * (i + 1) / kBands); };
    if (painter == nullptr || y1 - y0 < kBands || !painter->run(kBands, band)) paint(y0, y1);
}

bool blitAffineOverInBands(const AffineBlit& blit, std::uint8_t* dst, int dstStride, int x0, int y0, int x1,
                           int y1) {
    return paintInBands(blit, x0, y0, x1, y1, 50000, [&](int from, int to) {
        return blitAffineOver(blit, dst, dstStride, x0, from, x1, to);
    });
}

bool blitAffineMaskOverInBands(const AffineBlit& blit, std::uint32_t color, std::uint8_t* dst, int dstStride,
                               int x0, int y0, int x1, int y1) {
    // Coverage costs a third of a picture a pixel: only a headline over much of the frame is worth
    // a helper that may be slow to wake.
    return paintInBands(blit, x0, y0, x1, y1, 400000, [&](int from, int to) {
        return blitAffineMaskOver(blit, color, dst, dstStride, x0, from, x1, to);
    });
}

}  // namespace engine
