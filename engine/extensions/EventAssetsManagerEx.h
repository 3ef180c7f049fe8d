// The manager's event: a code, the asset concerned, a message, the downloader's codes and the
// current percentages.
#pragma once

#include <string>

#include "base/EventCustom.h"

namespace cocos2d {
namespace extension {

// Carries one notification from an update manager to its listeners under the manager's event name.
// The constructor sets every field and no setter exists, so an event keeps the values it was built
// with. Only the getters read them back, and the manager is kept as a plain pointer without a
// retain.
class AssetsManagerEx;

class EventAssetsManagerEx : public EventCustom {
public:
    enum class EventCode {
        ERROR_NO_LOCAL_MANIFEST,
        ERROR_DOWNLOAD_MANIFEST,
        ERROR_PARSE_MANIFEST,
        NEW_VERSION_FOUND,
        ALREADY_UP_TO_DATE,
        UPDATE_PROGRESSION,
        ASSET_UPDATED,
        ERROR_UPDATING,
        UPDATE_FINISHED,
        UPDATE_FAILED,
        ERROR_DECOMPRESS
    };

    // curleCode carries the downloader's error code, curlmCode its internal code, as scripts expect.
    EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, EventCode code, float percent = 0,
                         float percentByFile = 0, const std::string& assetId = "", const std::string& message = "",
                         int curleCode = 0, int curlmCode = 0)
        : EventCustom(eventName),
          _code(code),
          _manager(manager),
          _message(message),
          _assetId(assetId),
          _curleCode(curleCode),
          _curlmCode(curlmCode),
          _percent(percent),
          _percentByFile(percentByFile) {}

    EventCode getEventCode() const { return _code; }
    // Both codes are 0 unless the event was built from a downloader error; callers should read
    // them only with an error code.
    int getCURLECode() const { return _curleCode; }
    int getCURLMCode() const { return _curlmCode; }
    // Returns copies, so a caller may keep the message or asset id after the event is gone.
    std::string getMessage() const { return _message; }
    std::string getAssetId() const { return _assetId; }
    // Not retained here; the pointer stays valid while a listener (which retains it) or another
    // owner holds the manager.
    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }
    // Default to 0, so an event built without percentages, such as an error, reports 0 rather than
    // the last progress.
    float getPercent() const { return _percent; }
    float getPercentByFile() const { return _percentByFile; }

private:
    EventCode _code;
    AssetsManagerEx* _manager;
    std::string _message;
    std::string _assetId;
    int _curleCode;
    int _curlmCode;
    float _percent;
    float _percentByFile;
};

}  // namespace extension
}  // namespace cocos2d
