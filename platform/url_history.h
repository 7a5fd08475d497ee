// URL history port: the browser's history of visited addresses of the
// emulated user, reached as on Windows through the COM class CUrlHistory
// (CoCreateInstance in process, asking for IUrlHistoryStg2).
//
// The history lives in the user's history folder (CSIDL_HISTORY) as
// containers "History.IE5\MSHist01<first day><day after>\index.dat", one per
// day of visits: a 20,480-byte header, then one record per visit. Deleting
// and clearing mark records free in place, as the browser does, so their
// bytes stay in the file until something overwrites them. Readers skip
// anything that is not a whole record, so a damaged or zeroed container only
// loses what it no longer holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"
#include "platform/files.h"

namespace kst::platform {

inline constexpr Guid kClsidCUrlHistory = GuidOf("{3C374A40-BAE4-11CF-BF7D-00AA006946EE}");
inline constexpr size_t kHistoryHeaderSize = 20480;

// STATURL.
struct StatUrl {
  std::string url;
  std::string title;
  FileTime last_visited = 0;
  uint32_t visits = 0;
};

class IUrlHistoryStg : public IUnknown {
 public:
  using Parent = IUnknown;
  static constexpr Guid kIid = GuidOf("{3C374A41-BAE4-11CF-BF7D-00AA006946EE}");
  // Records a visit now.
  virtual HResult AddUrl(std::string_view url, std::string_view title, uint32_t flags) = 0;
  // S_OK when a visit was removed, S_FALSE when there was none.
  virtual HResult DeleteUrl(std::string_view url, uint32_t flags) = 0;
  // S_OK with the newest visit, HResultFromWin32(2) when not in the history.
  virtual HResult QueryUrl(std::string_view url, uint32_t flags, StatUrl* out) = 0;
  // Every address in the history, newest visit of each, oldest first.
  virtual HResult EnumUrls(std::vector<StatUrl>* out) = 0;

 protected:
  ~IUrlHistoryStg() = default;
};

class IUrlHistoryStg2 : public IUrlHistoryStg {
 public:
  using Parent = IUrlHistoryStg;
  static constexpr Guid kIid = GuidOf("{AFA0DC11-C313-11D0-831A-00C04FD5AE38}");
  // Removes every visit of every container.
  virtual HResult ClearHistory() = 0;

 protected:
  ~IUrlHistoryStg2() = default;
};

// DllGetClassObject of the class, for the platform's built-in classes.
HResult UrlHistoryClassObject(const Guid& iid, void** out);

}  // namespace kst::platform
