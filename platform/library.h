// Library port: loading a shared library of the prefix by its Windows path
// (LoadLibrary, GetProcAddress, FreeLibrary).
//
// Libraries of the prefix are host shared objects stored under their Windows
// names (KstCtrl.dll is an ELF file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kst::platform {

struct LibraryHandle;
using Library = LibraryHandle*;

// LoadLibrary: null on failure with last error set (126 the library or one it
// needs cannot be loaded, 2/3 the path does not exist, 1114 its DllMain
// refused the process). Loading the same library twice gives the same handle
// and counts one more reference.
Library LoadLibrary(std::string_view windows_path);

// GetProcAddress: null with last error 127 when the library has no such export.
void* GetProcAddress(Library library, const char* name);

// FreeLibrary: drops one reference; the library is unloaded with the last.
bool FreeLibrary(Library library);

// The reason the last LoadLibrary of this thread failed, in the host's words
// (for messages such as regsvr32's).
std::string LastLoadFailure();

inline constexpr uint32_t kErrorModNotFound = 126;
inline constexpr uint32_t kErrorProcNotFound = 127;
inline constexpr uint32_t kErrorDllInitFailed = 1114;

// A library may export DllMain: called with kDllProcessAttach when it is
// first loaded into the process (returning 0 makes that load fail) and with
// kDllProcessDetach before it is unloaded.
inline constexpr uint32_t kDllProcessDetach = 0;
inline constexpr uint32_t kDllProcessAttach = 1;
using DllMainFn = int (*)(Library instance, uint32_t reason, void* reserved);

}  // namespace kst::platform
