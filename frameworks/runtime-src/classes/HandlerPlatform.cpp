// The installer entry point: a trace on standard output, where the launcher's log picks it up.
#include "HandlerPlatform.h"

#include <cstdio>

void HandlerPlatform::InstallNewVersion(std::string) { std::fputs("HandlerPlatform::InstallNewVersion", stdout); }
