// The client's process entry, as the system calls it with the command line after the program name.
#pragma once

#include "platform/win32/Win32.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
