// Shell extensions: the data object that carries the selection (CF_HDROP),
// and the interfaces of context-menu handlers (IShellExtInit, IContextMenu).
//
// Handlers are registered with their CLSID as the default value of
// HKEY_CLASSES_ROOT\<kind>\shellex\ContextMenuHandlers\<name>, for the
// kinds "*" (every file), "directory", "drive" and "Folder".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"
#include "platform/menu.h"
#include "platform/registry.h"

namespace kst::platform {

// --- The selection -------------------------------------------------------------------

inline constexpr uint16_t kCfHdrop = 15;
inline constexpr uint32_t kDvAspectContent = 1;
inline constexpr uint32_t kTymedHGlobal = 1;

struct FormatEtc {
  uint16_t format = 0;
  void* target_device = nullptr;
  uint32_t aspect = kDvAspectContent;
  int32_t index = -1;
  uint32_t tymed = kTymedHGlobal;
};

struct StgMedium {
  uint32_t tymed = 0;
  void* global = nullptr;  // for kTymedHGlobal: a block the receiver frees
  IUnknown* release_owner = nullptr;
};
// Frees the medium's block (or lets its owner do so) and empties it.
void ReleaseStgMedium(StgMedium* medium);

inline constexpr HResult kDvEFormatEtc = static_cast<HResult>(0x80040064);

class IDataObject : public IUnknown {
 public:
  using Parent = IUnknown;
  static constexpr Guid kIid = GuidOf("{0000010E-0000-0000-C000-000000000046}");
  virtual HResult GetData(const FormatEtc& format, StgMedium* medium) = 0;
  virtual HResult QueryGetData(const FormatEtc& format) = 0;

 protected:
  ~IDataObject() = default;
};

// A file list block (HDROP): a DROPFILES header and the paths, each ended by
// a zero byte, and one more zero byte. Freed by ReleaseStgMedium or FreeDropFiles.
void* MakeDropFiles(const std::vector<std::string>& paths);
void FreeDropFiles(void* drop);

inline constexpr uint32_t kDragQueryCount = 0xFFFFFFFF;
// DragQueryFile: with kDragQueryCount the number of paths; with no buffer the
// length of path `index`; otherwise copies it, cut to size - 1 bytes (never
// inside a character), and returns the bytes copied. 0 for a bad index.
uint32_t DragQueryFile(const void* drop, uint32_t index, char* buffer, uint32_t size);

// The data object a shell hands to extensions for a selection: CF_HDROP only.
ComPtr<IDataObject> MakeFileListDataObject(const std::vector<std::string>& paths);

// --- Context-menu handlers ------------------------------------------------------------

class IShellExtInit : public IUnknown {
 public:
  using Parent = IUnknown;
  static constexpr Guid kIid = GuidOf("{000214E8-0000-0000-C000-000000000046}");
  // `folder` (an item id list, may be null) is the folder of the selection;
  // `class_key` the class key of the first selected item.
  virtual HResult Initialize(const void* folder, IDataObject* data, const RegKey* class_key) = 0;

 protected:
  ~IShellExtInit() = default;
};

// QueryContextMenu flags.
inline constexpr uint32_t kCmfNormal = 0x0;
inline constexpr uint32_t kCmfDefaultOnly = 0x1;
inline constexpr uint32_t kCmfVerbsOnly = 0x2;
inline constexpr uint32_t kCmfExplore = 0x4;

// InvokeCommandInfo::mask bits.
inline constexpr uint32_t kCmicMaskShiftDown = 0x10000000;
inline constexpr uint32_t kCmicMaskControlDown = 0x40000000;

struct InvokeCommandInfo {
  uint32_t size = sizeof(InvokeCommandInfo);
  uint32_t mask = 0;
  uintptr_t window = 0;
  // A command offset as MakeIntResource(offset), or a verb's name.
  const char* verb = nullptr;
  const char* parameters = nullptr;
  const char* directory = nullptr;
  int show = 1;
  uint32_t hot_key = 0;
  void* icon = nullptr;
};

// MAKEINTRESOURCE and IS_INTRESOURCE: a number in place of a string pointer
// has its high bits (above the low word) zero.
inline const char* MakeIntResource(uint16_t id) {
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(id));
}
inline bool IsIntResource(const char* p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

// GetCommandString types.
inline constexpr uint32_t kGcsVerbA = 0x0;
inline constexpr uint32_t kGcsHelpTextA = 0x1;

class IContextMenu : public IUnknown {
 public:
  using Parent = IUnknown;
  static constexpr Guid kIid = GuidOf("{000214E4-0000-0000-C000-000000000046}");
  // Adds the handler's items at `index` with command ids from first_id up
  // to last_id; succeeds with the number of ids it reserved
  // (SuccessCode(n): the largest offset used plus one).
  virtual HResult QueryContextMenu(MenuHandle menu, uint32_t index, uint32_t first_id,
                                   uint32_t last_id, uint32_t flags) = 0;
  virtual HResult InvokeCommand(const InvokeCommandInfo* info) = 0;
  virtual HResult GetCommandString(uintptr_t command, uint32_t type, uint32_t* reserved,
                                   char* name, uint32_t size) = 0;

 protected:
  ~IContextMenu() = default;
};

// Where handlers are listed, per kind of item.
inline constexpr char kContextMenuHandlersKey[] = "shellex\\ContextMenuHandlers";

}  // namespace kst::platform
