// Small engine helpers that do not belong to one class.
#pragma once

#include <string>
#include <vector>

namespace cocos2d {

class Sprite;

namespace utils {

// The bytes of Base64 text (line breaks and spaces allowed; a "data:...;base64," prefix is
// skipped). False for text that is not Base64.
bool decodeBase64(const std::string& text, std::vector<unsigned char>* out);

// A sprite of the PNG or JPEG image the Base64 text holds (autoreleased); null, with a log line,
// for text that is not Base64 or bytes that are neither a PNG nor a JPEG that decodes.
Sprite* createSpriteFromBase64(const char* base64String);

}  // namespace utils

}  // namespace cocos2d
