// The platform's installer entry point for scripts; this build installs nothing and only says so.
#pragma once

#include <string>

class HandlerPlatform {
public:
    // Writes "HandlerPlatform::InstallNewVersion" (no newline) to standard output; path is unused.
    static void InstallNewVersion(std::string path);
};
