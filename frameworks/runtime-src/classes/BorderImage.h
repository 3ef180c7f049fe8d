// Piece masks held run-length packed by id, and the alpha-only (A8) texture of the neighbours'
// masks over the union rectangle of a chosen list of pieces.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/Types.h"

namespace cocos2d {
class Texture2D;
}

// One stored piece: its packed mask and where it stands.
struct PieceImage {
    std::unique_ptr<unsigned char[]> packed;
    int packedLength = 0;
    cocos2d::Rect rect;  // origin = position, size = image size in pixels
    int id = 0;
};

// One element of a piece set as scripts hand it over.
struct PieceSetEntry {
    std::string path;
    cocos2d::Vec2 pos;
    int id = 0;
};
using PieceSet = std::vector<PieceSetEntry>;

using BorderTextureCallback = std::function<void(cocos2d::Texture2D*, float, float)>;

// Packs the mask values (the byte at every fourth offset below length) into tokens: a literal
// byte 1..254 for one pixel, or 0/255 followed by a count 1..255 for a run.
std::vector<unsigned char> pack_piece_mask(const unsigned char* data, long length);

// Paints every piece whose rectangle meets area into buffer, a zeroed array of
// (area height + 1) x (area width + 1) cells with rows area-width long; sums cap at 255.
void paint_pieces(const std::vector<const PieceImage*>& pieces, const cocos2d::Rect& area, unsigned char* buffer);

// Adds v to the cell of (x, y) when ux <= x < ux + uw and uy <= y <= uy + uh, capped at 255.
void accumulate_pixel(unsigned char* buffer, const cocos2d::Rect& area, float x, float y, unsigned char v);

class BorderImage : public cocos2d::Ref {
public:
    // Larger unions are refused (the callback gets no texture) instead of exhausting memory.
    static constexpr double kMaxMaskBytes = 1024.0 * 1024.0 * 1024.0;

    BorderImage();
    ~BorderImage() override;

    // Loads, packs and stores each entry in order (a failed load stores an empty piece); a piece
    // replaces the one of the same id. False, storing nothing, for an empty set.
    bool addPieceImage(const PieceSet& pieceSet);
    // Builds the texture for the listed ids and calls callback(texture, ux, uy) once. The
    // texture carries its creation reference for the receiver; null when the union is too big.
    void getTexture(const std::vector<int>& ids, const BorderTextureCallback& callback);

    // The union of the listed pieces and the painted cells of the others; false when the union
    // is too big to allocate.
    bool composeMask(const std::vector<int>& ids, cocos2d::Rect* area, std::vector<unsigned char>* cells) const;

    const PieceImage* getPiece(int id) const;
    size_t getPieceCount() const { return pieces.size(); }

private:
    std::map<int, std::unique_ptr<PieceImage>> pieces;
};
