// Small engine helpers that do not belong to one class.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cocos2d {

class Data;
class Node;
class Sprite;

namespace utils {

// The bytes of Base64 text (line breaks and spaces allowed; a "data:...;base64," prefix is
// skipped). False for text that is not Base64.
bool decodeBase64(const std::string& text, std::vector<unsigned char>* out);

// A sprite of the PNG or JPEG image the Base64 text holds (autoreleased); null, with a log line,
// for text that is not Base64 or bytes that are neither a PNG nor a JPEG that decodes.
Sprite* createSpriteFromBase64(const char* base64String);

// Saves the next drawn frame as a PNG file: filename as given when absolute, else in the writable
// path. afterCaptured(succeeded, file) runs once the frame is drawn, on the main thread. Requests
// made before a frame is drawn are all served by that frame. Without a GL view (headless) every
// request fails.
void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename);

// The nodes that a name search finds below node: "a/b" walks down by child names, each part a
// regular expression that must match a whole name; a leading "//" searches from every node of
// the subtree; a trailing "/.." steps up from each match to its parent.
std::vector<Node*> findChildren(const Node& node, const std::string& name);
// The first node named name under levelRoot: its own children first, then each child's subtree
// in order; null for none, a null root or an empty name.
Node* findChild(Node* levelRoot, const std::string& name);

// The lower-case hex md5 of a file's bytes, read through FileUtils; "" when it has none.
std::string getFileMD5Hash(const std::string& filename);
// The lower-case hex md5 of the bytes; "" for empty data.
std::string getDataMD5Hash(const Data& data);

}  // namespace utils

}  // namespace cocos2d
