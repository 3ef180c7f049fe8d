// Builds node trees from the editor's binary node files (.csb). Every buffer is checked with a
// FlatBuffers verifier before anything is read: a truncated or hostile file yields no node and
// one log line. Classes are built by readers registered by class name; a class without a reader
// drops its whole subtree (one log line naming the class). Animation timelines are not read.
// A project node naming a file that is already being built (by any spelling of its path) is left
// empty, and a load that would build more nodes than its budget (100,000, or one per 16 bytes of
// the distinct files it reads if that is more) is refused with one log line.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Data.h"
#include "base/Types.h"

namespace flatbuffers {
class Table;
class Verifier;
}  // namespace flatbuffers

namespace csb {
struct WidgetOptions;
}

namespace cocos2d {

class Node;
class Ref;

// Builds one class of node from its options table (whose real type the reader knows).
class NodeReaderProtocol {
public:
    virtual ~NodeReaderProtocol() = default;
    // True when the options table is well-formed for this reader, down to every table it reads.
    virtual bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const = 0;
    // The node, its options applied; null when it cannot be made.
    virtual Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) = 0;
    // The common node options inside this class's table (null when absent).
    virtual const csb::WidgetOptions* nodeOptions(const flatbuffers::Table* options) const = 0;
    // How a built child joins a node this reader made (list views take widgets as items).
    virtual void attachChild(Node* parent, Node* child);
};

class CSLoader {
public:
    // Called for every node built, children before their parent, never the root; the text is the
    // node's callback name, or null when it has none.
    using ccNodeLoadCallback = std::function<void(Ref*, const char*)>;

    static CSLoader* getInstance();
    static void destroyInstance();

    // preload: the panel preloader is building the node; no load callback is called.
    static Node* createNode(const std::string& filename, bool preload = false);
    static Node* createNode(const std::string& filename, const ccNodeLoadCallback& callback, bool preload = false);
    static Node* createNode(const Data& data, const ccNodeLoadCallback& callback = nullptr, bool preload = false);
    // Also sizes the root to the visible size and lays its tree out again (ui::Helper::doLayout).
    static Node* createNodeWithVisibleSize(const std::string& filename, bool preload = false);
    static Node* createNodeWithVisibleSize(const std::string& filename, const ccNodeLoadCallback& callback,
                                           bool preload = false);
    Node* createNodeWithFlatBuffersFile(const std::string& filename, bool preload = false);

    // True exactly while the file of a nested project node is being built.
    static bool isCreatingProjectNode();

    // Adds or replaces the reader of a class name as the loader sees it after renaming
    // ("Layout" for the editor's Panel, "Button", ...). The loader owns the reader.
    void registReaderObject(const std::string& className, NodeReaderProtocol* reader);
    NodeReaderProtocol* getReader(const std::string& className) const;

    // Applies the common node options as the editor's node reader does (the anchor rule, colour
    // and opacity, size, ...). Shared by every reader of plain nodes and by project nodes.
    // Also attaches the node's ComExtensionData and, when the options carry one, its layout
    // component.
    static void setPropsWithFlatBuffers(Node* node, const csb::WidgetOptions* options);
    // Binds and sets the node's ui::LayoutComponent from options->layoutComponent() as the
    // editor's readers do; nothing when the options hold no layout table. Every reader calls it
    // once its node's own options are applied.
    static void setLayoutComponentPropsWithFlatBuffers(Node* node, const csb::WidgetOptions* options);
    // The node's ComExtensionData (custom property, action tag) and its layout component: the last
    // step of every reader, once the node's own size and position are set.
    static void setComponentsWithFlatBuffers(Node* node, const csb::WidgetOptions* options);
    // A resource path as given when it exists, else relative to the file being loaded.
    static std::string resolvePath(const std::string& path);

private:
    CSLoader();
    struct Load;
    Node* load(const std::string& filename, const unsigned char* bytes, size_t size, const ccNodeLoadCallback& callback,
               bool preload);
    Node* nodeWithFlatBuffers(Load& load, const void* tree);
    Node* projectNode(Load& load, const flatbuffers::Table* options);
    bool verifyTree(flatbuffers::Verifier& verifier, const void* tree, int depth) const;

    std::map<std::string, std::unique_ptr<NodeReaderProtocol>> _readers;
    std::vector<std::string> _loading;            // files being built, outermost first
    std::vector<std::string> _loadingIdentities;  // the same, each as one name for all its spellings
    // The outermost load and the files nested in it: what they read and what they have built.
    struct Session {
        struct File {
            std::string identity;  // one name for all spellings of the path
            bool read = false;
            Data bytes;
        };
        std::map<std::string, File> files;  // by full path
        std::set<std::string> counted;      // each file's bytes count once, however often it is nested
        size_t bytes = 0;
        size_t nodes = 0;
        size_t limit = 0;
        bool exceeded = false;
        const File& file(const std::string& path, bool read);
        void count(const std::string& identity, size_t size);
    };
    Session _session;
    static int s_projectNodeDepth;
};

}  // namespace cocos2d
