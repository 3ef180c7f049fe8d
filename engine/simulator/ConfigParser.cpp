// config.json reader: the client's defaults, then each read's members applied over them.
#include "simulator/ConfigParser.h"

#include <utility>

#include "base/Log.h"
#include "platform/FileUtils.h"

// The one shared parser. getInstance creates it on first use, and purge deletes it and puts this
// back to nullptr, so the next getInstance starts from the constructor's defaults and reads
// config.json again.
ConfigParser* ConfigParser::s_sharedConfigParserInstance = nullptr;

namespace {

// A member of the wanted kind, or nullptr when it is missing or of another type.
const rapidjson::Value* member(const rapidjson::Value& object, const char* name,
                               bool (rapidjson::Value::*isKind)() const) {
    // The member-function pointer lets this one lookup check any kind (IsUint, IsString, ...). A
    // member that is present but of another type counts as missing, so "width": "750" leaves the
    // width as it was.
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !(it->value.*isKind)()) return nullptr;
    return &it->value;
}

}  // namespace

const char* ConfigParser::defaultViewName() {
    // The game's title; plain ASCII, so the same bytes in GBK and UTF-8.
    return "Tarvelon";
}

ConfigParser* ConfigParser::getInstance() {
    if (s_sharedConfigParserInstance == nullptr) {
        s_sharedConfigParserInstance = new ConfigParser();
        // This is the only automatic read. Later reads need an explicit readConfig call, and each
        // one applies over the values already held.
        s_sharedConfigParserInstance->readConfig();
    }
    return s_sharedConfigParserInstance;
}

void ConfigParser::purge() {
    // Deleting nullptr does nothing, so purge may be called again when there is no instance.
    delete s_sharedConfigParserInstance;
    s_sharedConfigParserInstance = nullptr;
}

// The client's defaults: a tall 750 x 1500 view that the landscape flag turns wide.
ConfigParser::ConfigParser() : _initViewSize(750, 1500), _viewName(defaultViewName()) {}

void ConfigParser::readConfig(const std::string& filepath) {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    std::string path = filepath.empty() ? files->fullPathForFilename("config.json") : filepath;
    // An empty result here means the file access could not resolve "config.json".
    if (path.empty()) return;
    std::string text = files->getStringFromFile(path);
    if (text.empty()) return;

    // Iterative parsing: nesting depth costs heap, never the stack.
    rapidjson::Document document;
    // Parsing is given the text's length, so the parse does not depend on a terminating null.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError()) {
        cocos2d::log("read json file %s failed because of %d", path.c_str(),
                     static_cast<int>(document.GetParseError()));
        return;
    }
    // A root that parses but is not an object sets nothing. It still replaces the stored document
    // below.
    if (document.IsObject()) {
        if (const rapidjson::Value* config = member(document, "init_cfg", &rapidjson::Value::IsObject))
            applyInitConfig(*config);
        if (const rapidjson::Value* list = member(document, "simulator_screen_size", &rapidjson::Value::IsArray))
            appendScreenSizes(*list);
    }
    // The swap happens only after a successful parse. A failed read keeps the document from the
    // last good read, and the old tree leaves with the local document.
    _docRootjson.Swap(document);
}

void ConfigParser::applyInitConfig(const rapidjson::Value& config) {
    const rapidjson::Value* width = member(config, "width", &rapidjson::Value::IsUint);
    const rapidjson::Value* height = member(config, "height", &rapidjson::Value::IsUint);
    // Both sides must be unsigned integers, so a negative or fractional side keeps the default.
    // The larger side becomes the width: width 750 and height 1500 give a stored size of 1500 x
    // 750, while orientation comes separately from isLandscape.
    if (width && height) {
        float w = static_cast<float>(width->GetUint());
        float h = static_cast<float>(height->GetUint());
        if (w < h) std::swap(w, h);
        _initViewSize = cocos2d::Size(w, h);
    }
    if (const rapidjson::Value* name = member(config, "name", &rapidjson::Value::IsString))
        _viewName.assign(name->GetString(), name->GetStringLength());
    if (const rapidjson::Value* landscape = member(config, "isLandscape", &rapidjson::Value::IsBool))
        _isLandscape = landscape->GetBool();
    if (const rapidjson::Value* entry = member(config, "entry", &rapidjson::Value::IsString))
        _entryfile.assign(entry->GetString(), entry->GetStringLength());
    const std::pair<const char*, int*> ports[] = {
        {"consolePort", &_consolePort}, {"debugPort", &_debugPort}, {"uploadPort", &_uploadPort}};
    for (const auto& port : ports) {
        const rapidjson::Value* value = member(config, port.first, &rapidjson::Value::IsUint);
        // A port of 0 keeps the current port.
        if (value && value->GetUint() > 0) *port.second = static_cast<int>(value->GetUint());
    }
    if (const rapidjson::Value* top = member(config, "isWindowTop", &rapidjson::Value::IsBool))
        _isWindowTop = top->GetBool();
}

void ConfigParser::appendScreenSizes(const rapidjson::Value& list) {
    // Each read appends to the presets, so reading the same file twice lists its sizes twice.
    for (const rapidjson::Value& item : list.GetArray()) {
        if (!item.IsObject()) continue;
        const rapidjson::Value* title = member(item, "title", &rapidjson::Value::IsString);
        // Unlike init_cfg, any int is accepted here, negatives included, and the two sides are not
        // reordered. An item missing any of the three members is skipped.
        const rapidjson::Value* width = member(item, "width", &rapidjson::Value::IsInt);
        const rapidjson::Value* height = member(item, "height", &rapidjson::Value::IsInt);
        if (title && width && height)
            _screenSizeArray.emplace_back(std::string(title->GetString(), title->GetStringLength()), width->GetInt(),
                                          height->GetInt());
    }
}
