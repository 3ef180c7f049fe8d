// A folder of one test's own, removed with everything in it when the object goes. The suite runs
// its tests as parallel processes, so a test that writes files never uses a fixed path.
#pragma once

#include <string>

namespace testkit {

class TempFolder {
public:
    // Makes <parent>/<prefix>XXXXXX (parent: the system's temporary folder when empty). When it
    // cannot be made the test fails and path() is "": nothing is ever removed in its place.
    explicit TempFolder(const std::string& prefix = "client-test-", const std::string& parent = "");
    // Removes the tree, read-only folders in it included.
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, without a trailing '/'.
    const std::string& path() const { return _path; }
    std::string file(const std::string& relative) const { return _path + '/' + relative; }

private:
    std::string _path;
};

}  // namespace testkit
