// Packing and compositing of piece masks. Compositing walks each piece's tokens straight into the
// target: runs of 0 only move the cursor and runs of 255 fill whole row spans, so a mask is never
// unpacked to a bitmap.
#include "BorderImage.h"

#include <algorithm>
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
        : ux(static_cast<long long>(r.origin.x)), uy(static_cast<long long>(r.origin.y)),
          uw(static_cast<long long>(r.size.width)), uh(static_cast<long long>(r.size.height)) {}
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

// Sets n cells to 255. Runs are a row's width at most, a few hundred bytes: inline 16-byte
// stores (the last one overlapping) cost less than a call to memset for each of them.
inline void fillOpaque(unsigned char* cells, long long n) {
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
        for (long long i = 0; i + 16 <= n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + n - 16), opaque);
        return;
    }
#endif
    std::memset(cells, 255, static_cast<size_t>(n));
}

// A piece that lies wholly inside the area, the common case: no column can leave the area and
// no row can rise above it, so only stepping down a row is checked. The cursor is a pointer into
// the buffer, runs of 0 only move it, runs of 255 are one fill each, and a group of literals is
// one vector add.
void paint_piece_inside(const PieceImage& piece, const Area& a, unsigned char* buffer, long long px, long long pw,
                        long long top) {
#if defined(__SSE2__)
    // The buffer holds (uh + 1) x (uw + 1) cells; 16-byte reads and writes stay within them.
    const long long lastBlock = (a.uh + 1) * (a.uw + 1) - 16;
#endif
    unsigned char* row = buffer + (px - a.ux) + (top - a.uy) * a.uw;
    long long rowsLeft = top - a.uy;  // rows below this one that still lie in the area
    long long x = 0;                  // x == pw: the row is full, the next pixel starts the next row
    const unsigned char* p = piece.packed.get();
    const unsigned char* const end = p + piece.packedLength;
    while (p < end) {
        const unsigned char v = *p++;
        if (v != 0 && v != 255) {
            if (x == pw) {
                if (rowsLeft-- == 0) return;
                row -= a.uw;
                x = 0;
            }
#if defined(__SSE2__)
            // Rim pixels come in short groups of literals: add a whole group (up to the row's end)
            // with one saturating vector add, the cells past it adding 0.
            if (end - p >= 15 && (row - buffer) + x <= lastBlock) {
                const __m128i tokens = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
                const __m128i runs = _mm_or_si128(_mm_cmpeq_epi8(tokens, _mm_setzero_si128()),
                                                  _mm_cmpeq_epi8(tokens, _mm_set1_epi8(static_cast<char>(0xFF))));
                const unsigned runMask = static_cast<unsigned>(_mm_movemask_epi8(runs)) | 0x10000u;
                const long long n = std::min<long long>(__builtin_ctz(runMask), pw - x);
                const __m128i keep = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(n)),
                                                    _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
                __m128i* cells = reinterpret_cast<__m128i*>(row + x);
                _mm_storeu_si128(cells, _mm_adds_epu8(_mm_loadu_si128(cells), _mm_and_si128(tokens, keep)));
                x += n;
                p += n - 1;
                continue;
            }
#endif
            const unsigned sum = row[x] + static_cast<unsigned>(v);
            row[x++] = static_cast<unsigned char>(sum >= 255 ? 255 : sum);
            continue;
        }
        if (p == end) break;
        long long count = *p++;
        if (v == 0) {
            // Transparent runs, often from the end of one row into the next, only move the cursor.
            x += count;
            while (x > pw) {
                if (rowsLeft-- == 0) return;
                row -= a.uw;
                x -= pw;
            }
            continue;
        }
        while (count > 0) {
            if (x == pw) {
                if (rowsLeft-- == 0) return;
                row -= a.uw;
                x = 0;
            }
            const long long span = std::min(count, pw - x);
            fillOpaque(row + x, span);
            x += span;
            count -= span;
        }
    }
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
    if (px >= a.ux && xEnd <= a.ux + a.uw && y >= a.uy && y <= a.uy + a.uh) {
        paint_piece_inside(piece, a, buffer, px, pw, y);
        return;
    }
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
    for (const PieceImage* piece : pieces)
        if (piece != nullptr && piece->rect.intersectsRect(area)) paint_piece(*piece, a, buffer);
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
        piece->rect = Rect(entry.pos.x, entry.pos.y, static_cast<float>(image.getWidth()),
                           static_cast<float>(image.getHeight()));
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
