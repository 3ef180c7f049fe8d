// Turns a node file that flatc wrote from JSON with csbjson.fbs into the node file layout the
// loader reads: csbpack <in.bin> <out.csb>
// The trees are the same but for Options, whose class-typed union becomes the untyped first slot.
// A node whose options type is not its class is refused: the loader would read the table wrongly.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <csbjson_generated.h>

namespace {

// The slot of Options.data in the node file layout (its first field).
constexpr flatbuffers::voffset_t kOptionsData = 4;

struct Packer {
    flatbuffers::FlatBufferBuilder fbb;
    std::string error;

    flatbuffers::Offset<csb::NodeTree> tree(const csb::json::NodeTreeT& in, const std::string& where) {
        const std::string at = where + "/" + in.classname;
        std::vector<flatbuffers::Offset<csb::NodeTree>> children;
        for (const auto& child : in.children) {
            if (!child) continue;
            children.push_back(tree(*child, at));
        }
        flatbuffers::Offset<csb::Options> options;
        if (in.options) {
            const csb::json::OptionsDataUnion& data = in.options->data;
            // The loader picks the reader by the custom class when there is one; a class of the
            // game's own reads whatever table its reader knows.
            const std::string& cls = in.customClassName.empty() ? in.classname : in.customClassName;
            const std::string type = csb::json::EnumNameOptionsData(data.type);
            if (data.type != csb::json::OptionsData_NONE && type != cls && knownClass(cls))
                fail("node " + at + " holds " + type + " options");
            const flatbuffers::Offset<void> value = data.Pack(fbb);
            const flatbuffers::uoffset_t start = fbb.StartTable();
            if (!value.IsNull()) fbb.AddOffset(kOptionsData, value);
            options = flatbuffers::Offset<csb::Options>(fbb.EndTable(start));
        }
        return csb::CreateNodeTreeDirect(fbb, text(in.classname), children.empty() ? nullptr : &children, options,
                                         text(in.customClassName));
    }

    flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>> strings(
        const std::vector<std::string>& list) {
        return list.empty() ? 0 : fbb.CreateVectorOfStrings(list);
    }

    static bool knownClass(const std::string& cls) {
        for (const csb::json::OptionsData type : csb::json::EnumValuesOptionsData())
            if (type != csb::json::OptionsData_NONE && cls == csb::json::EnumNameOptionsData(type)) return true;
        return false;
    }

    static const char* text(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

    void fail(const std::string& why) {
        if (error.empty()) error = why;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: csbpack <in.bin> <out.csb>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    flatbuffers::Verifier inVerifier(bytes.data(), bytes.size());
    if (bytes.empty() || !csb::json::VerifyCSParseBinaryBuffer(inVerifier)) {
        std::fprintf(stderr, "csbpack: %s is not a node file written with csbjson.fbs\n", argv[1]);
        return 1;
    }
    const auto source = csb::json::UnPackCSParseBinary(bytes.data());

    Packer p;
    flatbuffers::Offset<csb::NodeTree> root;
    if (source->nodeTree) root = p.tree(*source->nodeTree, "");
    const auto version = source->version.empty() ? 0 : p.fbb.CreateString(source->version);
    const auto textures = p.strings(source->textures);
    const auto pngs = p.strings(source->texturePngs);
    p.fbb.Finish(csb::CreateCSParseBinary(p.fbb, version, textures, pngs, root));
    if (!p.error.empty()) {
        std::fprintf(stderr, "csbpack: %s: %s\n", argv[1], p.error.c_str());
        return 1;
    }

    flatbuffers::Verifier outVerifier(p.fbb.GetBufferPointer(), p.fbb.GetSize());
    if (!outVerifier.VerifyBuffer<csb::CSParseBinary>(nullptr)) {
        std::fprintf(stderr, "csbpack: the packed file does not verify\n");
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(p.fbb.GetBufferPointer()), static_cast<std::streamsize>(p.fbb.GetSize()));
    if (!out) {
        std::fprintf(stderr, "csbpack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
