// Built-in translations of the host's menu texts; English needs none because the keys are English.
#include "simulator/AppLang.h"

#include <map>
#include <utility>

namespace {

using Table = std::map<std::string, std::string>;

const std::map<std::string, Table>& translations() {
    static const std::map<std::string, Table> languages = {
        {"zh",
         {{"File", "\xe6\x96\x87\xe4\xbb\xb6"},       // 文件
          {"Exit", "\xe9\x80\x80\xe5\x87\xba"},       // 退出
          {"View", "\xe8\xa7\x86\xe5\x9b\xbe"},       // 视图
          {"Portrait", "\xe7\xab\x96\xe5\xb1\x8f"},   // 竖屏
          {"Landscape", "\xe6\xa8\xaa\xe5\xb1\x8f"},  // 横屏
          {"Zoom Out", "\xe7\xbc\xa9\xe6\x94\xbe"},   // 缩放
          {"Help", "\xe5\xb8\xae\xe5\x8a\xa9"},       // 帮助
          {"About", "\xe5\x85\xb3\xe4\xba\x8e"},      // 关于
          {"Refresh", "\xe5\x88\xb7\xe6\x96\xb0"}}},  // 刷新
    };
    return languages;
}

}  // namespace

std::string AppLang::getString(const std::string& lang, const std::string& key) {
    const auto& languages = translations();
    const auto language = languages.find(lang);
    if (language == languages.end()) return key;
    const auto text = language->second.find(key);
    return text == language->second.end() ? key : text->second;
}
