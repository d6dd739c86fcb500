// Texts as Windows gives and takes them, for the platform's Windows files: the system's words for
// an error, and names in wide characters.
#pragma once

#include <windows.h>

#include <string>

namespace vk::platform {

/// The system's words for an error code, without the line end.
std::string systemMessage(DWORD error);

/// A name in the program's code page as the system's wide characters, and back.
std::wstring wideName(const std::string& name);
std::string narrowName(const std::wstring& name);

}  // namespace vk::platform
