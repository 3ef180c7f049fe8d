// Mask compositing from packed masks against the same compositing from unpacked bitmaps, and
// Stack Blur of a 375 x 187 reduced screenshot against one plain pass over the same bytes.
#include <benchmark/benchmark.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "BorderImage.h"
#include "GaussianBlur.h"

using cocos2d::Rect;

namespace {

constexpr int kSide = 256;
constexpr int kGrid = 8;     // 8 x 8 = 64 pieces
constexpr int kPitch = 224;  // neighbours overlap by 32 pixels

// A piece mask: an opaque blob with a soft 3-pixel rim, transparent outside; mostly 0 and 255.
std::vector<unsigned char> blobMask(unsigned seed) {
    std::mt19937 rng(seed);
    const float cx = 128.0f + static_cast<float>(rng() % 40) - 20.0f;
    const float cy = 128.0f + static_cast<float>(rng() % 40) - 20.0f;
    const float radius = 90.0f + static_cast<float>(rng() % 30);
    std::vector<unsigned char> mask(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float d = std::hypot(x - cx, y - cy) - radius;
            mask[y * kSide + x] = d <= 0 ? 255 : d >= 3 ? 0 : static_cast<unsigned char>(255 - d * 80);
        }
    return mask;
}

struct Pieces {
    std::vector<std::vector<unsigned char>> bitmaps;  // unpacked, rows top first
    std::vector<PieceImage> packed;
    Rect area;
};

const Pieces& pieces() {
    static const Pieces p = [] {
        Pieces out;
        for (int i = 0; i < kGrid * kGrid; ++i) {
            std::vector<unsigned char> mask = blobMask(static_cast<unsigned>(i) + 1);
            std::vector<unsigned char> rgba(mask.size() * 4, 0);
            for (size_t k = 0; k < mask.size(); ++k) rgba[k * 4] = mask[k];
            const std::vector<unsigned char> tokens = pack_piece_mask(rgba.data(), static_cast<long>(rgba.size()));
            PieceImage piece;
            piece.packed.reset(new unsigned char[tokens.size()]);
            std::copy(tokens.begin(), tokens.end(), piece.packed.get());
            piece.packedLength = static_cast<int>(tokens.size());
            piece.rect =
                Rect(static_cast<float>((i % kGrid) * kPitch), static_cast<float>((i / kGrid) * kPitch), kSide, kSide);
            piece.id = i;
            out.bitmaps.push_back(std::move(mask));
            out.packed.push_back(std::move(piece));
        }
        const float extent = static_cast<float>((kGrid - 1) * kPitch + kSide);
        out.area = Rect(0, 0, extent, extent);
        return out;
    }();
    return p;
}

size_t cellCount(const Rect& a) { return static_cast<size_t>((a.size.height + 1) * (a.size.width + 1)); }

inline unsigned char saturatingAdd(unsigned char a, unsigned char b) {
    const unsigned sum = static_cast<unsigned>(a) + b;
    return static_cast<unsigned char>(sum > 255 ? 255 : sum);
}

// The same rules as the packed path from full bitmaps, as fast as plain bitmaps allow: each
// piece is clipped to the area once, and the rows in between are saturating vector adds with no
// branch (adding 0 leaves a cell as it is).
void compositeUnpacked(const Pieces& p, unsigned char* cells) {
    const int ux = static_cast<int>(p.area.origin.x), uy = static_cast<int>(p.area.origin.y);
    const int uw = static_cast<int>(p.area.size.width), uh = static_cast<int>(p.area.size.height);
    for (size_t i = 0; i < p.packed.size(); ++i) {
        const Rect& r = p.packed[i].rect;
        const int px = static_cast<int>(r.origin.x), py = static_cast<int>(r.origin.y);
        // Row r lands on y = py + kSide - r; rows land when uy <= y <= uy + uh.
        const int firstRow = std::max(0, py + kSide - (uy + uh));
        const int lastRow = std::min(kSide - 1, py + kSide - uy);
        // Columns land when ux <= px + c < ux + uw.
        const int firstCol = std::max(0, ux - px);
        const int lastCol = std::min(kSide, ux + uw - px);
        if (firstRow > lastRow || firstCol >= lastCol) continue;
        const unsigned char* bitmap = p.bitmaps[i].data();
        for (int row = firstRow; row <= lastRow; ++row) {
            const unsigned char* src = bitmap + row * kSide + firstCol;
            unsigned char* dst = cells + (px + firstCol - ux) + (py + kSide - row - uy) * uw;
            const int n = lastCol - firstCol;
            int c = 0;
#if defined(__SSE2__)
            // Sixteen cells at a time with the processor's own saturating add.
            for (; c + 16 <= n; c += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + c));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + c), _mm_adds_epu8(a, b));
            }
#endif
            for (; c < n; ++c) dst[c] = saturatingAdd(dst[c], src[c]);
        }
    }
}

// The per-pixel form the reference above replaces, kept to show what the clipping costs.
void compositeUnpackedPerPixelChecks(const Pieces& p, unsigned char* cells) {
    const int ux = static_cast<int>(p.area.origin.x), uy = static_cast<int>(p.area.origin.y);
    const int uw = static_cast<int>(p.area.size.width), uh = static_cast<int>(p.area.size.height);
    for (size_t i = 0; i < p.packed.size(); ++i) {
        const Rect& r = p.packed[i].rect;
        const int px = static_cast<int>(r.origin.x), py = static_cast<int>(r.origin.y);
        const unsigned char* bitmap = p.bitmaps[i].data();
        for (int row = 0; row < kSide; ++row) {
            const int y = py + kSide - row;
            if (y < uy || y > uy + uh) continue;
            for (int c = 0; c < kSide; ++c) {
                const int x = px + c;
                const unsigned v = bitmap[row * kSide + c];
                if (v == 0 || x < ux || x >= ux + uw) continue;
                unsigned char& cell = cells[(x - ux) + (y - uy) * uw];
                const unsigned sum = cell + v;
                cell = static_cast<unsigned char>(sum >= 255 ? 255 : sum);
            }
        }
    }
}

std::vector<const PieceImage*> packedList(const Pieces& p) {
    std::vector<const PieceImage*> list;
    for (const PieceImage& piece : p.packed) list.push_back(&piece);
    return list;
}

void BM_CompositePacked(benchmark::State& state) {
    const Pieces& p = pieces();
    const std::vector<const PieceImage*> list = packedList(p);
    std::vector<unsigned char> cells(cellCount(p.area));
    for (auto _ : state) {
        std::fill(cells.begin(), cells.end(), 0);
        paint_pieces(list, p.area, cells.data());
        benchmark::DoNotOptimize(cells.data());
    }
    size_t packedBytes = 0;
    for (const PieceImage& piece : p.packed) packedBytes += static_cast<size_t>(piece.packedLength);
    state.counters["packed_bytes"] = static_cast<double>(packedBytes);
    state.counters["bitmap_bytes"] = static_cast<double>(p.packed.size() * kSide * kSide);
}
BENCHMARK(BM_CompositePacked)->Unit(benchmark::kMicrosecond);

template <void (*Composite)(const Pieces&, unsigned char*)>
void compositeFromBitmaps(benchmark::State& state) {
    const Pieces& p = pieces();
    std::vector<unsigned char> cells(cellCount(p.area));
    for (auto _ : state) {
        std::fill(cells.begin(), cells.end(), 0);
        Composite(p, cells.data());
        benchmark::DoNotOptimize(cells.data());
    }
}

void BM_CompositeUnpackedReference(benchmark::State& state) { compositeFromBitmaps<compositeUnpacked>(state); }
BENCHMARK(BM_CompositeUnpackedReference)->Unit(benchmark::kMicrosecond);

void BM_CompositeUnpackedPerPixelChecks(benchmark::State& state) {
    compositeFromBitmaps<compositeUnpackedPerPixelChecks>(state);
}
BENCHMARK(BM_CompositeUnpackedPerPixelChecks)->Unit(benchmark::kMicrosecond);

// The floor: the zeroing every compositing run above starts with.
void BM_ZeroCellsOnly(benchmark::State& state) {
    const Pieces& p = pieces();
    std::vector<unsigned char> cells(cellCount(p.area));
    for (auto _ : state) {
        std::fill(cells.begin(), cells.end(), 0);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_ZeroCellsOnly)->Unit(benchmark::kMicrosecond);

constexpr int kBlurW = 375;
constexpr int kBlurH = 187;

std::vector<unsigned char> screenshot() {
    std::mt19937 rng(7);
    std::vector<unsigned char> px(static_cast<size_t>(kBlurW) * kBlurH * 4);
    for (auto& b : px) b = static_cast<unsigned char>(rng());
    return px;
}

void BM_StackBlur375x187(benchmark::State& state) {
    std::vector<unsigned char> px = screenshot();
    for (auto _ : state) {
        stackBlur(px.data(), kBlurW, kBlurH, 5, 1);
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(BM_StackBlur375x187)->Unit(benchmark::kMicrosecond);

// The floor: read and write every byte once.
void BM_OnePassReference375x187(benchmark::State& state) {
    std::vector<unsigned char> px = screenshot();
    for (auto _ : state) {
        for (unsigned char& b : px) b = static_cast<unsigned char>(b + 1);
        benchmark::DoNotOptimize(px.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OnePassReference375x187)->Unit(benchmark::kMicrosecond);

// Every compositing path must produce the same cells, or the comparison means nothing; the
// areas include ones that clip pieces on every side.
bool compositesAgree() {
    const Pieces& p = pieces();
    const Rect areas[] = {p.area, Rect(100, 37, 700, 1203), Rect(300, 300, 1, 1), Rect(-50, -50, 5000, 90)};
    for (const Rect& area : areas) {
        std::vector<unsigned char> a(cellCount(area)), b(a.size()), c(a.size());
        paint_pieces(packedList(p), area, a.data());
        Pieces view{p.bitmaps, {}, area};
        for (const PieceImage& piece : p.packed) {
            PieceImage copy;
            copy.rect = piece.rect;
            view.packed.push_back(std::move(copy));
        }
        compositeUnpacked(view, b.data());
        compositeUnpackedPerPixelChecks(view, c.data());
        if (a != b || a != c) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!compositesAgree()) {
        std::fprintf(stderr, "packed and unpacked compositing disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
