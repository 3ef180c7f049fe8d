// Loading .csb node files: verification, class renaming, the readers of plain nodes and sprites,
// nested project nodes and the load callback.
#include "studio/CSLoader.h"

#include <CSParseBinary_generated.h>

#include <algorithm>
#include <filesystem>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Director.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "studio/ComExtensionData.h"
#include "ui/UIHelper.h"
#include "ui/UILayoutComponent.h"
#include "studio/WidgetReaders.h"

namespace cocos2d {

namespace {

// How deep nested project nodes may go; a cycle is refused long before.
constexpr size_t kMaxNesting = 16;

// The nodes one load may build: at least kNodeFloor, more for larger files. A tree written out
// node by node takes well over kBytesPerNode bytes a node, so only shared tables or project nodes
// naming the same files again and again reach the budget.
constexpr size_t kNodeFloor = 100000;
// Worked budget: files totalling 3,200,000 bytes allow 200,000 nodes; any total under 1,600,000
// bytes stays at the floor of 100,000.
constexpr size_t kBytesPerNode = 16;

// One name for every spelling of a file ("ui/./a.csb", "ui/x/../a.csb", a link to it).
std::string fileIdentity(const std::string& path) {
    std::error_code ec;
    // weakly_canonical resolves links, "." and ".." in the part of the path that exists and
    // normalises the rest lexically.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    // On a filesystem error the path is only normalised lexically, so links are not followed and
    // two spellings through a link can give two identities.
    return ec ? std::filesystem::path(path).lexically_normal().string() : resolved.string();
}

// Created on the first getInstance call; destroyInstance deletes it, and the next call builds a
// new loader with its readers registered again.
CSLoader* s_loader = nullptr;

const flatbuffers::Table* optionsData(const csb::NodeTree* tree) {
    // Generated tables hide their Table base: the untyped field is read through it.
    const auto* options = reinterpret_cast<const flatbuffers::Table*>(tree->options());
    // Offset 4 is the first field slot of a FlatBuffers vtable; GetPointer gives null when that
    // field is absent.
    return options != nullptr ? options->GetPointer<const flatbuffers::Table*>(4) : nullptr;
}

// A missing string reads as empty, so callers test for "" instead of null.
std::string str(const flatbuffers::String* s) { return s != nullptr ? s->str() : std::string(); }

std::string extensionOf(const std::string& file) {
    // The last dot in the whole path is used: "a.csb" gives "csb", "ui/a.b/file" gives "b/file",
    // and a name without a dot gives "".
    const size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

// The editor's old names for the widget classes.
std::string rename(const std::string& name) {
    static const std::map<std::string, std::string> renames = {
        {"Panel", "Layout"}, {"TextArea", "Text"},        {"TextButton", "Button"},
        {"Label", "Text"},   {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"}};
    auto it = renames.find(name);
    // A name not in the table comes back unchanged, so readers are registered under the new names.
    return it == renames.end() ? name : it->second;
}

// Every loaded node carries the editor's extra data. A nested project root already has its own
// file's: the outer options replace it.
void attachExtensionData(Node* node, const std::string& customProperty, int actionTag) {
    // Removing first keeps a single ComExtensionData per node, even when a nested file's root is
    // set up a second time.
    node->removeComponent(ComExtensionData::COMPONENT_NAME);
    ComExtensionData* extension = ComExtensionData::create();
    extension->setCustomProperty(customProperty);
    extension->setActionTag(actionTag);
    node->addComponent(extension);
}

// The editor's edge text as the layout component's edge number: both kinds number None, the low
// edge (left, bottom), the high edge (right, top) and Center alike. "BothEdge" pins to both sides,
// which the component calls Center; any other text is no edge.
int edgeFromText(const std::string& text, const char* low, const char* high) {
    // For example, ("LeftEdge", "LeftEdge", "RightEdge") gives 1, "BothEdge" gives 3, and "" or an
    // unknown text gives 0.
    if (text == low) return 1;
    if (text == high) return 2;
    if (text == "BothEdge") return 3;
    return 0;
}

// A reader whose options table is T, holding the common options at field 4 (or being them).
template <class T>
class TableReader : public NodeReaderProtocol {
public:
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override {
        // Absent options pass; otherwise the generated verifier for T checks the table and every
        // table it reaches.
        return options == nullptr || verifier.VerifyTable(reinterpret_cast<const T*>(options));
    }
    const csb::WidgetOptions* nodeOptions(const flatbuffers::Table* options) const override {
        if (options == nullptr) return nullptr;
        // WidgetOptions is itself the common table; every other T holds it in its nodeOptions
        // field.
        if constexpr (std::is_same<T, csb::WidgetOptions>::value) {
            return reinterpret_cast<const csb::WidgetOptions*>(options);
        } else {
            return reinterpret_cast<const T*>(options)->nodeOptions();
        }
    }
};

class NodeReader : public TableReader<csb::WidgetOptions> {
public:
    Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override {
        Node* node = Node::create();
        // NodeReader and SingleNodeReader differ only in the table type they verify and read.
        CSLoader::setPropsWithFlatBuffers(node, nodeOptions(options));
        return node;
    }
};

class SingleNodeReader : public TableReader<csb::SingleNodeOptions> {
public:
    Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override {
        Node* node = Node::create();
        CSLoader::setPropsWithFlatBuffers(node, nodeOptions(options));
        return node;
    }
};

class SpriteReader : public TableReader<csb::SpriteOptions> {
public:
    Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override {
        Sprite* sprite = Sprite::create();
        const csb::WidgetOptions* common = nodeOptions(options);
        CSLoader::setPropsWithFlatBuffers(sprite, common);
        const auto* o = reinterpret_cast<const csb::SpriteOptions*>(options);
        // Without options the sprite keeps only the defaults that setPropsWithFlatBuffers applied.
        if (o == nullptr) return sprite;
        if (const csb::ResourceData* res = o->fileNameData()) {
            const std::string path = str(res->path());
            // Type 1 is read as a named frame: its plist is loaded into the frame cache first so
            // the lookup below can find the name. Any other type with a path is read as an image
            // file.
            if (res->resourceType() == 1) {
                const std::string plist = str(res->plistFile());
                if (!plist.empty())
                    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(CSLoader::resolvePath(plist));
                if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(path)) {
                    sprite->setSpriteFrame(frame);
                } else {
                    log("CSLoader: sprite frame '%s' not found", path.c_str());
                }
            } else if (!path.empty()) {
                const std::string file = CSLoader::resolvePath(path);
                if (Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(file)) {
                    sprite->setTexture(texture);
                    // The rect spans the whole texture in pixels, because the sprite was created
                    // without a texture and would otherwise show an empty rect.
                    sprite->setTextureRect(Rect(0, 0, static_cast<float>(texture->getPixelsWide()),
                                                static_cast<float>(texture->getPixelsHigh())));
                } else {
                    log("CSLoader: sprite image '%s' not found", path.c_str());
                }
            }
        }
        if (const csb::BlendFunc* blend = o->blendFunc())
            sprite->setBlendFunc(BlendFunc{static_cast<unsigned>(blend->src()), static_cast<unsigned>(blend->dst())});
        if (common != nullptr) {
            if (const csb::Color* c = common->color()) {
                // This colour's alpha is applied after the common alpha, so any value other than
                // 255 here replaces it; 255 and white leave the sprite as it is.
                if (c->a() != 255) sprite->setOpacity(c->a());
                if (c->r() != 255 || c->g() != 255 || c->b() != 255) sprite->setColor(Color3B(c->r(), c->g(), c->b()));
            }
            // A flip is only ever turned on here, never cleared.
            if (common->flipX()) sprite->setFlippedX(true);
            if (common->flipY()) sprite->setFlippedY(true);
        }
        return sprite;
    }
};

}  // namespace

// Raised around each nested load and lowered after it, so it counts the project-node files
// currently on the stack.
int CSLoader::s_projectNodeDepth = 0;

// The state of one top-level or nested file being built.
struct CSLoader::Load {
    ccNodeLoadCallback callback;
    bool preload = false;
};

// By default a child is added with addChild; list-view readers override this.
void NodeReaderProtocol::attachChild(Node* parent, Node* child) { parent->addChild(child); }

CSLoader::CSLoader() {
    registReaderObject("Node", new NodeReader());
    registReaderObject("SingleNode", new SingleNodeReader());
    registReaderObject("Sprite", new SpriteReader());
    // release hands each widget reader to _readers, which owns and deletes it.
    for (auto& [name, reader] : createWidgetReaders()) registReaderObject(name, reader.release());
}

CSLoader* CSLoader::getInstance() {
    if (s_loader == nullptr) s_loader = new CSLoader();
    return s_loader;
}

void CSLoader::destroyInstance() {
    delete s_loader;
    s_loader = nullptr;
}

bool CSLoader::isCreatingProjectNode() { return s_projectNodeDepth > 0; }

void CSLoader::registReaderObject(const std::string& className, NodeReaderProtocol* reader) {
    // reset deletes any reader registered earlier under the same name.
    _readers[className].reset(reader);
}

NodeReaderProtocol* CSLoader::getReader(const std::string& className) const {
    auto it = _readers.find(className);
    return it == _readers.end() ? nullptr : it->second.get();
}

std::string CSLoader::resolvePath(const std::string& path) {
    FileUtils* fu = FileUtils::getInstance();
    // The path is returned as given when it is empty, when the search paths already find it, or
    // when no load is running.
    if (path.empty() || fu->isFileExist(path) || getInstance()->_loading.empty()) return path;
    const std::string& current = getInstance()->_loading.back();
    const size_t slash = current.find_last_of('/');
    if (slash == std::string::npos) return path;
    // With "ui/scenes/main.csb" being loaded, "bg.png" becomes "ui/scenes/bg.png"; that path is
    // used only if the file exists.
    const std::string local = current.substr(0, slash + 1) + path;
    return fu->isFileExist(local) ? local : path;
}

void CSLoader::setPropsWithFlatBuffers(Node* node, const csb::WidgetOptions* o) {
    if (node == nullptr) return;
    // Absent options read as the editor's defaults: nothing moved, white, opaque, anchor 0,0.
    if (o == nullptr) {
        node->setAnchorPoint(Vec2::ZERO);
        node->setCascadeColorEnabled(true);
        node->setCascadeOpacityEnabled(true);
        setComponentsWithFlatBuffers(node, nullptr);
        return;
    }
    node->setName(str(o->name()));
    const csb::Position* pos = o->position();
    // A missing position places the node at the origin.
    node->setPosition(pos != nullptr ? pos->x() : 0.0f, pos != nullptr ? pos->y() : 0.0f);
    const csb::FlatSize* size = o->size();
    // A missing size gives the node a zero content size.
    node->setContentSize(size != nullptr ? Size(size->width(), size->height()) : Size());
    if (const csb::Scale* s = o->scale()) {
        // Only a scale other than 1 is set, so the class's own scale stays otherwise.
        if (s->scaleX() != 1.0f) node->setScaleX(s->scaleX());
        if (s->scaleY() != 1.0f) node->setScaleY(s->scaleY());
    }
    if (const csb::RotationSkew* r = o->rotationSkew()) {
        // The node keeps one rotation: the x skew-rotation, as the editor writes both equal.
        if (r->rotationSkewX() != 0.0f) node->setRotation(r->rotationSkewX());
    }
    const csb::AnchorPoint* a = o->anchorPoint();
    const Vec2 anchor(a != nullptr ? a->scaleX() : 0.0f, a != nullptr ? a->scaleY() : 0.0f);
    // An anchor of exactly 0.5,0.5 is not set, so the node keeps the anchor of its class; a
    // missing anchor reads as 0,0 and is set.
    if (!(anchor.x == 0.5f && anchor.y == 0.5f)) node->setAnchorPoint(anchor);
    if (o->zOrder() != 0) node->setLocalZOrder(o->zOrder());
    if (!o->visible()) node->setVisible(false);
    if (o->alpha() != 255) node->setOpacity(o->alpha());
    const csb::Color* c = o->color();
    // The colour is always set, and a missing one gives white, so an earlier colour on the node
    // does not survive.
    node->setColor(c != nullptr ? Color3B(c->r(), c->g(), c->b()) : Color3B(255, 255, 255));
    node->setTag(o->tag());
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    // Components come last because they depend on the size and position set above.
    setComponentsWithFlatBuffers(node, o);
}

void CSLoader::setComponentsWithFlatBuffers(Node* node, const csb::WidgetOptions* o) {
    if (node == nullptr) return;
    // Without options the extension data holds an empty custom property and action tag 0.
    attachExtensionData(node, o != nullptr ? str(o->customProperty()) : std::string(),
                        o != nullptr ? o->actionTag() : 0);
    setLayoutComponentPropsWithFlatBuffers(node, o);
}

void CSLoader::setLayoutComponentPropsWithFlatBuffers(Node* node, const csb::WidgetOptions* o) {
    const csb::LayoutComponentTable* t = o != nullptr ? o->layoutComponent() : nullptr;
    // Without a layout table no component is bound at all.
    if (node == nullptr || t == nullptr) return;
    using ui::LayoutComponent;
    LayoutComponent* layout = LayoutComponent::bindLayoutComponent(node);
    if (layout == nullptr) return;
    // The order matters: each enabling flag clears the rule it excludes, and the edges set last
    // clear the position percents they replace.
    layout->setPositionPercentXEnabled(t->positionXPercentEnabled());
    layout->setPositionPercentYEnabled(t->positionYPercentEnabled());
    layout->setPositionPercentX(t->positionXPercent());
    layout->setPositionPercentY(t->positionYPercent());
    layout->setPercentWidthEnabled(t->sizeXPercentEnable());
    layout->setPercentHeightEnabled(t->sizeYPercentEnable());
    layout->setPercentWidth(t->sizeXPercent());
    layout->setPercentHeight(t->sizeYPercent());
    layout->setStretchWidthEnabled(t->stretchHorizontalEnabled());
    layout->setStretchHeightEnabled(t->stretchVerticalEnabled());
    layout->setHorizontalEdge(
        static_cast<LayoutComponent::HorizontalEdge>(edgeFromText(str(t->horizontalEdge()), "LeftEdge", "RightEdge")));
    layout->setVerticalEdge(
        static_cast<LayoutComponent::VerticalEdge>(edgeFromText(str(t->verticalEdge()), "BottomEdge", "TopEdge")));
    layout->setTopMargin(t->topMargin());
    layout->setBottomMargin(t->bottomMargin());
    layout->setLeftMargin(t->leftMargin());
    layout->setRightMargin(t->rightMargin());
}

bool CSLoader::verifyTree(flatbuffers::Verifier& verifier, const void* treePtr, int depth) const {
    const auto* tree = static_cast<const csb::NodeTree*>(treePtr);
    if (tree == nullptr) return true;
    // Trees nested deeper than 256 levels are refused, which bounds this recursion.
    if (depth > 256) return false;
    const auto* options = reinterpret_cast<const flatbuffers::Table*>(tree->options());
    // The offset of field 4 is checked before optionsData follows it.
    if (options != nullptr && !options->VerifyOffset(verifier, 4)) return false;
    const flatbuffers::Table* data = optionsData(tree);
    std::string name = str(tree->classname());
    if (name == "ProjectNode") {
        // A project node's options are checked here; the file it names gets its own full check
        // when projectNode loads it.
        if (data != nullptr && !verifier.VerifyTable(reinterpret_cast<const csb::ProjectNodeOptions*>(data)))
            return false;
    } else {
        if (!str(tree->customClassName()).empty()) name = str(tree->customClassName());
        NodeReaderProtocol* reader = getReader(rename(name));
        // A class without a reader is dropped with its subtree, which is then never read.
        if (reader == nullptr) return true;
        if (!reader->verifyOptions(verifier, data)) return false;
    }
    if (const auto* children = tree->children())
        for (const csb::NodeTree* child : *children)
            if (!verifyTree(verifier, child, depth + 1)) return false;
    return true;
}

Node* CSLoader::createNode(const std::string& filename, bool preload) { return createNode(filename, nullptr, preload); }

Node* CSLoader::createNode(const std::string& filename, const ccNodeLoadCallback& callback, bool preload) {
    if (extensionOf(filename) != "csb") {
        log("CSLoader: '%s' is not a .csb file", filename.c_str());
        return nullptr;
    }
    // An unknown file gives an empty full path and a null Data, which the check below reports.
    const std::string full = FileUtils::getInstance()->fullPathForFilename(filename);
    const Data data = full.empty() ? Data() : FileUtils::getInstance()->getDataFromFile(full);
    if (data.isNull()) {
        log("CSLoader: cannot read '%s'", filename.c_str());
        return nullptr;
    }
    return getInstance()->load(full, data.getBytes(), static_cast<size_t>(data.getSize()), callback, preload);
}

Node* CSLoader::createNode(const Data& data, const ccNodeLoadCallback& callback, bool preload) {
    if (data.isNull()) return nullptr;
    // "<data>" contains no '/', so resolvePath makes no local paths for it, and its identity stays
    // that literal text.
    return getInstance()->load("<data>", data.getBytes(), static_cast<size_t>(data.getSize()), callback, preload);
}

const CSLoader::Session::File& CSLoader::Session::file(const std::string& path, bool read) {
    File& f = files[path];
    // The identity is computed once for each full path and reused on later lookups.
    if (f.identity.empty()) f.identity = fileIdentity(path);
    if (read && !f.read) {
        f.read = true;
        // The bytes are read at most once per session for each path; a read that fails stays null
        // and is not tried again.
        f.bytes = FileUtils::getInstance()->getDataFromFile(path);
    }
    return f;
}

void CSLoader::Session::count(const std::string& identity, size_t size) {
    // A file nested several times adds its size only once, keyed by identity.
    if (!counted.insert(identity).second) return;
    bytes += size;
    limit = std::max(kNodeFloor, bytes / kBytesPerNode);
}

Node* CSLoader::createNodeWithVisibleSize(const std::string& filename, bool preload) {
    return createNodeWithVisibleSize(filename, nullptr, preload);
}

Node* CSLoader::createNodeWithVisibleSize(const std::string& filename, const ccNodeLoadCallback& callback,
                                          bool preload) {
    Node* node = createNode(filename, callback, preload);
    if (node != nullptr) {
        node->setContentSize(Director::getInstance()->getVisibleSize());
        ui::Helper::doLayout(node);
    }
    return node;
}

Node* CSLoader::createNodeWithFlatBuffersFile(const std::string& filename, bool preload) {
    return createNode(filename, nullptr, preload);
}

Node* CSLoader::load(const std::string& filename, const unsigned char* bytes, size_t size,
                     const ccNodeLoadCallback& callback, bool preload) {
    // The verifier allows 64 levels of depth and one million tables, and verifyTree reuses it, so
    // the table count covers both passes.
    flatbuffers::Verifier verifier(bytes, size, 64, 1000000);
    if (!csb::VerifyCSParseBinaryBuffer(verifier)) {
        log("CSLoader: '%s' is not a valid node file", filename.c_str());
        return nullptr;
    }
    // The root is read only after the whole buffer has passed verification.
    const csb::CSParseBinary* root = csb::GetCSParseBinary(bytes);
    if (!verifyTree(verifier, root->nodeTree(), 0)) {
        log("CSLoader: '%s' is not a valid node file", filename.c_str());
        return nullptr;
    }
    const bool outermost = _loading.empty();
    // Only the outermost load starts a new session, so nested loads share its node count, budget
    // and file cache.
    if (outermost) _session = Session();
    const std::string identity = filename == "<data>" ? filename : _session.file(filename, false).identity;
    _session.count(identity, size);
    // The file is pushed before its textures are resolved, so resolvePath looks next to this file.
    _loading.push_back(filename);
    _loadingIdentities.push_back(identity);
    if (const auto* textures = root->textures())
        for (const flatbuffers::String* plist : *textures)
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(resolvePath(plist->str()));
    Load state;
    state.callback = callback;
    state.preload = preload;
    // A fresh Load per file, but the same callback and preload flag are passed down to nested
    // files.
    Node* node = nodeWithFlatBuffers(state, root->nodeTree());
    // The pops come before the session check, so the stacks are empty again once the outermost
    // load returns.
    _loading.pop_back();
    _loadingIdentities.pop_back();
    if (outermost) {
        const bool refused = _session.exceeded;
        const size_t limit = _session.limit;
        // Resetting the session drops every cached file's bytes.
        _session = Session();  // the files read are let go
        if (refused) {
            log("CSLoader: '%s' builds more than %zu nodes; it is refused", filename.c_str(), limit);
            // Once the budget is exceeded, the partly built tree is not returned.
            return nullptr;
        }
    }
    return node;
}

Node* CSLoader::projectNode(Load& state, const flatbuffers::Table* data) {
    const auto* o = reinterpret_cast<const csb::ProjectNodeOptions*>(data);
    const std::string name = o != nullptr ? str(o->fileName()) : std::string();
    // A missing or empty file name gives an empty path, which leads to an empty Node below.
    const std::string file = name.empty() ? name : FileUtils::getInstance()->fullPathForFilename(resolvePath(name));
    Node* node = nullptr;
    if (!file.empty()) {
        const std::string identity = _session.file(file, false).identity;
        const bool building =
            std::find(_loadingIdentities.begin(), _loadingIdentities.end(), identity) != _loadingIdentities.end();
        // At 16 files on the stack no deeper file is opened.
        if (building || _loading.size() >= kMaxNesting) {
            log("CSLoader: project node '%s' nests a file already being built; it is left empty", name.c_str());
        } else {
            // Read once a load, however often it is nested.
            const Data& bytes = _session.file(file, true).bytes;
            if (!bytes.isNull()) {
                // isCreatingProjectNode reports true during this nested load.
                ++s_projectNodeDepth;
                node =
                    load(file, bytes.getBytes(), static_cast<size_t>(bytes.getSize()), state.callback, state.preload);
                --s_projectNodeDepth;
            }
        }
    }
    // A missing, cyclic, unreadable or refused file still yields a plain Node that carries the
    // outer options.
    if (node == nullptr) node = Node::create();
    // The outer file's options win over the nested root's own.
    setPropsWithFlatBuffers(node, o != nullptr ? o->nodeOptions() : nullptr);
    return node;
}

Node* CSLoader::nodeWithFlatBuffers(Load& state, const void* treePtr) {
    const auto* tree = static_cast<const csb::NodeTree*>(treePtr);
    // Once the budget is exceeded, every later call returns null at once and the whole build
    // unwinds.
    if (tree == nullptr || _session.exceeded) return nullptr;
    // Nested files count against the same total: with a limit of 100,000, node 100,001 sets
    // exceeded.
    if (++_session.nodes > _session.limit) {
        _session.exceeded = true;
        return nullptr;
    }
    const flatbuffers::Table* data = optionsData(tree);
    std::string className = str(tree->classname());
    Node* node = nullptr;
    NodeReaderProtocol* reader = nullptr;
    if (className == "ProjectNode") {
        node = projectNode(state, data);
    } else {
        // A custom class name takes the place of the class name, and the result is then renamed.
        if (!str(tree->customClassName()).empty()) className = str(tree->customClassName());
        reader = getReader(rename(className));
        if (reader == nullptr) {
            log("CSLoader: no reader for class '%s'; the node and its children are dropped", className.c_str());
            return nullptr;
        }
        node = reader->createNodeWithFlatBuffers(data);
    }
    if (node == nullptr) return nullptr;
    if (const auto* children = tree->children()) {
        for (const csb::NodeTree* childTree : *children) {
            Node* child = nodeWithFlatBuffers(state, childTree);
            // Stopping here attaches no more children and calls no more callbacks.
            if (_session.exceeded) break;
            if (child == nullptr) continue;
            if (reader != nullptr) {
                // The reader that built the parent decides how its children are attached; project
                // nodes use plain addChild.
                reader->attachChild(node, child);
            } else {
                node->addChild(child);
            }
            // Each child's whole subtree, with its callbacks, is finished before the child is
            // reported, so children come before parents, and the root is never reported.
            if (state.callback && !state.preload) {
                const flatbuffers::Table* childData = optionsData(childTree);
                const csb::WidgetOptions* common = nullptr;
                // The child's options are looked up again to find its callback name; a project
                // node keeps it in its nodeOptions.
                if (str(childTree->classname()) == "ProjectNode") {
                    if (childData != nullptr)
                        common = reinterpret_cast<const csb::ProjectNodeOptions*>(childData)->nodeOptions();
                } else {
                    std::string name = str(childTree->customClassName());
                    if (name.empty()) name = str(childTree->classname());
                    if (NodeReaderProtocol* r = getReader(rename(name))) common = r->nodeOptions(childData);
                }
                const flatbuffers::String* cb = common != nullptr ? common->callBackName() : nullptr;
                // An empty callback name is passed as null.
                state.callback(child, cb != nullptr && cb->size() > 0 ? cb->c_str() : nullptr);
            }
        }
    }
    return node;
}

}  // namespace cocos2d
