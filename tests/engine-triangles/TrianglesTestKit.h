// Helpers shared by the triangle tests of this folder: arrays a TrianglesCommand can point at, and a command that
// notes its turn.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "renderer/TrianglesCommand.h"

namespace trianglestest {

// Owns the arrays; triangles() points at them.
struct TriangleArrays {
    std::vector<float> positions, texCoords;
    std::vector<unsigned short> indices;

    cocos2d::TrianglesCommand::Triangles triangles() const {
        cocos2d::TrianglesCommand::Triangles t;
        t.positions = positions.data();
        t.texCoords = texCoords.data();
        t.vertexCount = static_cast<unsigned>(positions.size() / 2);
        t.indices = indices.data();
        t.indexCount = static_cast<unsigned>(indices.size());
        return t;
    }
};

// Records its turn, then draws as usual (which headless is nothing).
class RecordingTriangles : public cocos2d::TrianglesCommand {
public:
    RecordingTriangles(std::vector<std::string>* log, std::string name) : _log(log), _name(std::move(name)) {}
    void execute(bool glEnabled) override {
        _log->push_back(_name);
        cocos2d::TrianglesCommand::execute(glEnabled);
    }

private:
    std::vector<std::string>* _log;
    std::string _name;
};

}  // namespace trianglestest
