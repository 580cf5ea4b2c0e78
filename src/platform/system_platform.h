// The platform of the system the program is built for, as main() makes it.
// Only this header and the folders beside it (posix/, windows/) know which
// system that is; everything else sees the Platform interface.
#pragma once

#if defined(_WIN32)
#include "platform/windows/windows_platform.h"
using SystemPlatform = WindowsPlatform;
#else
#include "platform/posix/posix_platform.h"
using SystemPlatform = PosixPlatform;
#endif
