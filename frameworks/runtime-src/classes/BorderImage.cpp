// Packing and compositing of piece masks. Compositing walks each piece's tokens straight into the
// target: runs of 0 only move the cursor and runs of 255 fill whole row spans, so a mask is never
// unpacked to a bitmap.
#include "BorderImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Image.h"
#include "renderer/Texture2D.h"

using namespace cocos2d;

namespace {

// The union rectangle in whole numbers; the Rect holds integers as floats.
struct Area {
    long long ux, uy, uw, uh;
    explicit Area(const Rect& r)
        : ux(static_cast<long long>(r.origin.x)),
          uy(static_cast<long long>(r.origin.y)),
          uw(static_cast<long long>(r.size.width)),
          uh(static_cast<long long>(r.size.height)) {}
};

// Paints value v over [x0, x1) of row y: the right edge of the area is exclusive, the other
// three inclusive, so the top row lands in the buffer's extra row.
void accumulate_span(unsigned char* buffer, const Area& a, long long x0, long long x1, long long y, unsigned char v) {
    if (v == 0 || y < a.uy || y > a.uy + a.uh) return;
    x0 = std::max(x0, a.ux);
    x1 = std::min(x1, a.ux + a.uw);
    if (x0 >= x1) return;
    unsigned char* cell = buffer + (x0 - a.ux) + (y - a.uy) * a.uw;
    const long long n = x1 - x0;
    if (v == 255) {
        std::memset(cell, 255, static_cast<size_t>(n));
        return;
    }
    for (long long i = 0; i < n; ++i) {
        const unsigned sum = cell[i] + static_cast<unsigned>(v);
        cell[i] = static_cast<unsigned char>(sum >= 255 ? 255 : sum);
    }
}

// Sets n >= 1 cells to 255 with inline stores, the last ones overlapping: runs are a row's width
// at most, and a call to memset for each of them would cost more than the stores.
inline void fillOpaque(unsigned char* cells, long long n) {
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
        unsigned char* c = cells;
        unsigned char* const last = cells + n - 16;
        // Four stores a turn, then two; the empty asm keeps the compiler from turning the loop
        // back into a memset call.
        for (; c + 64 <= cells + n; c += 64) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c), opaque);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 16), opaque);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 32), opaque);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 48), opaque);
            __asm__("" : "+r"(c));
        }
        if (c + 32 <= cells + n) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c), opaque);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 16), opaque);
            c += 32;
        }
        // Fewer than 32 cells are left: two stores ending at the run's end cover them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(std::min(c, last)), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last), opaque);
        return;
    }
#endif
    if (n >= 8) {
        const std::uint64_t opaque = ~std::uint64_t{0};
        std::memcpy(cells, &opaque, 8);
        std::memcpy(cells + n - 8, &opaque, 8);
    } else if (n >= 4) {
        const std::uint32_t opaque = ~std::uint32_t{0};
        std::memcpy(cells, &opaque, 4);
        std::memcpy(cells + n - 4, &opaque, 4);
    } else {
        cells[0] = 255;
        cells[n / 2] = 255;
        cells[n - 1] = 255;
    }
}

#if defined(__SSE2__)
// From offset 16 - n, the first n of 16 bytes are set: the mask of a group of n literals.
alignas(32) constexpr unsigned char kLeadingBytes[32] = {255, 255, 255, 255, 255, 255, 255, 255,
                                                         255, 255, 255, 255, 255, 255, 255, 255};
#endif

// One piece that lies wholly inside the area, the common case: no column can leave the area and
// no row can rise above it, so only stepping down a row is checked. Runs of 0 only move the
// cursor, runs of 255 are one fill each, and a group of literals is one vector add. Positions are
// cell offsets into the buffer.
class InsideDecoder {
public:
    InsideDecoder() = default;
    InsideDecoder(const PieceImage& piece, const Area& a) {
        const long long px = static_cast<long long>(piece.rect.origin.x);
        const long long top =
            static_cast<long long>(piece.rect.origin.y) + static_cast<long long>(piece.rect.size.height);
        pw = static_cast<long long>(piece.rect.size.width);
        p = piece.packed.get();
        end = p + piece.packedLength;
        rowEnd = (px - a.ux) + (top - a.uy) * a.uw + pw;
        cell = rowEnd - pw;
        lastRowEnd = (px - a.ux) + pw;
        // 16-byte reads of tokens from p - 1 and 16-byte writes at any cell of the piece stay in
        // bounds: the buffer's extra column of each row below the top one is room enough once
        // the area is 14 rows high. One byte more of tokens leaves the two bytes of the run that
        // ends a group in the stream too.
        vectorEnd = piece.packedLength >= 17 && a.uh >= 14 ? end - 16 : p;
        lastPair = piece.packedLength >= 2 ? end - 1 : p;
    }

    // Decodes one token, or one group of literals; false once the piece is painted.
    [[gnu::always_inline]] inline bool step(unsigned char* buffer, long long stride) {
        // Away from the end a token's two bytes can be read without looking.
        if (p >= lastPair) return stepAtEnd(buffer, stride);
        unsigned char v = *p++;
        if (v != 0 && v != 255) {
            if (cell == rowEnd && !nextRow(stride)) return false;
#if defined(__SSE2__)
            if (p <= vectorEnd) {
                // Rim pixels come in short groups of literals: the group, up to the next run,
                // is added with one saturating vector add, the cells past it adding 0.
                const __m128i tokens = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
                // A byte equal to its own sign (0 or 255) starts a run.
                const __m128i runs = _mm_cmpeq_epi8(tokens, _mm_cmpgt_epi8(_mm_setzero_si128(), tokens));
                const long long n = __builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(runs)) | 0x10000u);
                // A group that runs past the row's end goes one literal at a time below.
                if (n <= rowEnd - cell) {
                    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLeadingBytes + 16 - n));
                    __m128i* cells = reinterpret_cast<__m128i*>(buffer + cell);
                    _mm_storeu_si128(cells, _mm_adds_epu8(_mm_loadu_si128(cells), _mm_and_si128(tokens, keep)));
                    cell += n;
                    p += n - 1;
                    // A group shorter than 16 stopped at a run: decode that run in the same step.
                    if (n == 16) return true;
                    v = *p++;
                    goto run;
                }
            }
#endif
            const unsigned sum = buffer[cell] + static_cast<unsigned>(v);
            buffer[cell++] = static_cast<unsigned char>(sum >= 255 ? 255 : sum);
            return true;
        }
#if defined(__SSE2__)
    run:
#endif
        long long count = *p++;
        if (v == 0) {
            // Transparent runs, often from the end of one row into the next, only move the cursor.
            cell += count;
            while (cell > rowEnd) {
                const long long over = cell - rowEnd;
                if (!nextRow(stride)) return false;
                cell += over;
            }
            return true;
        }
        if (count <= rowEnd - cell) {
            if (count > 0) fillOpaque(buffer + cell, count);
            cell += count;
            return true;
        }
        while (count > 0) {
            if (cell == rowEnd && !nextRow(stride)) return false;
            const long long span = std::min(count, rowEnd - cell);
            fillOpaque(buffer + cell, span);
            cell += span;
            count -= span;
        }
        return true;
    }

private:
    // The last byte of the stream: a literal, or a run without its count that ends it.
    bool stepAtEnd(unsigned char* buffer, long long stride) {
        if (p >= end) return false;
        const unsigned char v = *p++;
        if (v == 0 || v == 255) return false;
        if (cell == rowEnd && !nextRow(stride)) return false;
        const unsigned sum = buffer[cell] + static_cast<unsigned>(v);
        buffer[cell++] = static_cast<unsigned char>(sum >= 255 ? 255 : sum);
        return true;
    }

    // Moves the cursor to the start of the row below; false when that row is below the area.
    bool nextRow(long long stride) {
        if (rowEnd == lastRowEnd) return false;
        rowEnd -= stride;
        cell = rowEnd - pw;
        return true;
    }

    const unsigned char* p = nullptr;
    const unsigned char* end = nullptr;
    const unsigned char* vectorEnd = nullptr;  // group adds while p <= vectorEnd
    const unsigned char* lastPair = nullptr;   // p < lastPair: at least two bytes are left
    long long cell = 0;                        // cell == rowEnd: the row is full
    long long rowEnd = 0;
    long long lastRowEnd = 0;  // the row end of the area's bottom row
    long long pw = 0;
};

// Where one token starts depends on the token before, so decoding a single piece is one long
// chain of dependent steps that leaves the processor waiting. Two pieces decoded side by side, a
// step of each in turn, overlap their chains. The cells come out the same: within a piece no
// two tokens meet a cell, and capped sums do not depend on the order of their terms.
void paint_inside(const std::vector<const PieceImage*>& inside, const Area& a, unsigned char* buffer) {
    size_t next = 0;
    const long long stride = a.uw;
    if (inside.size() >= 2) {
        InsideDecoder first(*inside[0], a), second(*inside[1], a);
        next = 2;
        for (;;) {
            if (!first.step(buffer, stride)) {
                if (next == inside.size()) {
                    while (second.step(buffer, stride)) {
                    }
                    return;
                }
                first = InsideDecoder(*inside[next++], a);
            }
            if (!second.step(buffer, stride)) {
                if (next == inside.size()) {
                    while (first.step(buffer, stride)) {
                    }
                    return;
                }
                second = InsideDecoder(*inside[next++], a);
            }
        }
    }
    for (; next < inside.size(); ++next) {
        InsideDecoder piece(*inside[next], a);
        while (piece.step(buffer, stride)) {
        }
    }
}

bool lies_inside(const PieceImage& piece, const Area& a) {
    const long long px = static_cast<long long>(piece.rect.origin.x);
    const long long pw = static_cast<long long>(piece.rect.size.width);
    const long long top = static_cast<long long>(piece.rect.origin.y) + static_cast<long long>(piece.rect.size.height);
    return pw > 0 && px >= a.ux && px + pw <= a.ux + a.uw && top >= a.uy && top <= a.uy + a.uh;
}

// Image row r lands on y = py + ph - r: the cursor starts one row above the piece's top pixel
// row and moves down before the first pixel of each row.
void paint_piece(const PieceImage& piece, const Area& a, unsigned char* buffer) {
    const long long px = static_cast<long long>(piece.rect.origin.x);
    const long long pw = static_cast<long long>(piece.rect.size.width);
    if (pw <= 0) return;
    const long long xEnd = px + pw;
    long long x = px;
    long long y = static_cast<long long>(piece.rect.origin.y) + static_cast<long long>(piece.rect.size.height);
    const unsigned char* p = piece.packed.get();
    const unsigned char* const end = p + piece.packedLength;
    while (p < end) {
        const unsigned char v = *p++;
        long long count = 1;
        if (v == 0 || v == 255) {
            if (p == end) break;
            count = *p++;
        }
        while (count > 0) {
            if (x >= xEnd) {
                --y;
                x = px;
            }
            // Rows only move down: nothing below the area can be painted any more.
            if (y < a.uy) return;
            const long long span = std::min(count, xEnd - x);
            accumulate_span(buffer, a, x, x + span, y, v);
            x += span;
            count -= span;
        }
    }
}

}  // namespace

std::vector<unsigned char> pack_piece_mask(const unsigned char* data, long length) {
    std::vector<unsigned char> out;
    if (data == nullptr || length <= 0) return out;
    out.reserve(static_cast<size_t>(length / 2 + 2));
    int runValue = -1;  // no run open
    unsigned runCount = 0;
    for (long offset = 0; offset < length; offset += 4) {
        const unsigned char v = data[offset];
        if (v != 0 && v != 255) {
            if (runValue >= 0) out.push_back(static_cast<unsigned char>(runCount));
            runValue = -1;
            out.push_back(v);
        } else if (runValue == v && runCount < 255) {
            ++runCount;
        } else {
            if (runValue >= 0) out.push_back(static_cast<unsigned char>(runCount));
            out.push_back(v);
            runValue = v;
            runCount = 1;
        }
    }
    if (runValue >= 0) out.push_back(static_cast<unsigned char>(runCount));
    return out;
}

void paint_pieces(const std::vector<const PieceImage*>& pieces, const Rect& area, unsigned char* buffer) {
    const Area a(area);
    std::vector<const PieceImage*> inside;
    for (const PieceImage* piece : pieces) {
        if (piece == nullptr || !piece->rect.intersectsRect(area)) continue;
        if (lies_inside(*piece, a))
            inside.push_back(piece);
        else
            paint_piece(*piece, a, buffer);
    }
    paint_inside(inside, a, buffer);
}

void accumulate_pixel(unsigned char* buffer, const Rect& area, float x, float y, unsigned char v) {
    const long long px = static_cast<long long>(x);
    accumulate_span(buffer, Area(area), px, px + 1, static_cast<long long>(y), v);
}

BorderImage::BorderImage() = default;

BorderImage::~BorderImage() = default;

bool BorderImage::addPieceImage(const PieceSet& pieceSet) {
    if (pieceSet.empty()) return false;
    for (const PieceSetEntry& entry : pieceSet) {
        Image image;
        image.initWithImageFile(entry.path);
        const std::vector<unsigned char> packed = pack_piece_mask(image.getData(), image.getDataLen());
        auto piece = std::make_unique<PieceImage>();
        piece->packed.reset(new unsigned char[packed.size()]);
        if (!packed.empty()) std::memcpy(piece->packed.get(), packed.data(), packed.size());
        piece->packedLength = static_cast<int>(packed.size());
        piece->rect =
            Rect(entry.pos.x, entry.pos.y, static_cast<float>(image.getWidth()), static_cast<float>(image.getHeight()));
        piece->id = entry.id;
        pieces[entry.id] = std::move(piece);
    }
    return true;
}

const PieceImage* BorderImage::getPiece(int id) const {
    auto found = pieces.find(id);
    return found == pieces.end() ? nullptr : found->second.get();
}

bool BorderImage::composeMask(const std::vector<int>& ids, Rect* area, std::vector<unsigned char>* cells) const {
    Rect u(0, 0, 0, 0);
    std::set<int> others;
    for (const auto& entry : pieces) others.insert(entry.first);
    if (ids.empty()) others.clear();
    for (int id : ids) {
        // An id with no stored piece adds nothing to the union.
        const PieceImage* piece = getPiece(id);
        if (piece == nullptr) continue;
        u = u.size.width == 0 ? piece->rect : u.unionWithRect(piece->rect);
        others.erase(id);
    }
    *area = u;

    const double n = (static_cast<double>(u.size.height) + 1.0) * (static_cast<double>(u.size.width) + 1.0);
    if (!(n >= 1.0 && n <= kMaxMaskBytes)) return false;
    try {
        cells->assign(static_cast<size_t>(n), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::vector<const PieceImage*> painted;
    for (int id : others) painted.push_back(getPiece(id));
    paint_pieces(painted, u, cells->data());
    return true;
}

void BorderImage::getTexture(const std::vector<int>& ids, const BorderTextureCallback& callback) {
    Rect u;
    std::vector<unsigned char> cells;
    Texture2D* texture = nullptr;
    if (composeMask(ids, &u, &cells)) {
        texture = new Texture2D();
        const int uw = static_cast<int>(u.size.width);
        const int uh = static_cast<int>(u.size.height);
        texture->initWithData(cells.data(), static_cast<ssize_t>(cells.size()), Texture2D::PixelFormat::A8, uw, uh,
                              Size(static_cast<float>(uw), static_cast<float>(uh)));
    }
    std::vector<unsigned char>().swap(cells);
    if (callback) callback(texture, u.origin.x, u.origin.y);
}
