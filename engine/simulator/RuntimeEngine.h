// The simulator library's runtime, reduced to what the client uses: it keeps the project
// configuration and points the engine's search paths at the project.
#pragma once

#include "simulator/ProjectConfig.h"

class RuntimeEngine {
public:
    static RuntimeEngine* getInstance();

    // Keeps a copy and sets the search paths to: writable path + "debugruntime/", the first search
    // paths, the project folder (the executable's folder without one), then the paths there were.
    void setProjectConfig(const ProjectConfig& config);
    const ProjectConfig& getProjectConfig() const { return _project; }

private:
    RuntimeEngine() = default;

    ProjectConfig _project;
};
