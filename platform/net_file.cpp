// HttpGetToFile over the Files port's file replacement, so a download takes
// a file's place whole or not at all, with the product's paths, share modes
// and error codes.
#include <memory>

#include "platform/files.h"
#include "platform/net.h"
#include "platform/win_error.h"

namespace kst::platform {

// Streams the body into a FileReplacement and commits it only when HttpGet reports a complete
// transfer with status 200 and `accept` agrees; every other path abandons it, so the target file
// is never touched.
HttpResponse HttpGetToFile(const HttpRequest& request, std::string_view path,
                           const FileDownload& how) {
  HttpResponse response;
  std::unique_ptr<FileReplacement> file = FileReplacement::Begin(path);
  if (!file) {
    // Saved before the message is built, since building it may change the thread's error, and
    // restored afterwards for the caller.
    const uint32_t error = GetLastError();
    response.result = NetResult::kSinkFailed;
    response.error = "cannot create the file: " + SystemErrorMessage(error);
    SetLastError(error);
    return response;
  }
  // Stays kErrorSuccess when the sink stopped because `written` refused a block, so HttpGet's own
  // message is kept; only a failed write or commit sets it.
  uint32_t write_error = kErrorSuccess;
  response = HttpGet(
      request,
      [&](const char* data, size_t size) {
        if (!file->Write(data, size)) {
          write_error = GetLastError();
          return false;
        }
        // A missing `written` accepts every block; a refusal from it ends the transfer as
        // kSinkFailed.
        return !how.written || how.written(data, size);
      },
      how.progress);
  // `accept` is asked only after a complete 200 transfer, before the commit, and a refusal turns
  // the result into kRejected.
  if (response.ok() && how.accept && !how.accept()) {
    response.result = NetResult::kRejected;
    response.error = "refused by its check";
  }
  if (response.ok()) {
    if (file->Commit()) return response;
    write_error = GetLastError();
    response.result = NetResult::kSinkFailed;
  }
  // Reached on every path that did not commit, including a refused check and a failed commit.
  file->Abandon();
  if (response.result == NetResult::kSinkFailed && write_error != kErrorSuccess) {
    response.error = "cannot write the file: " + SystemErrorMessage(write_error);
    SetLastError(write_error);
  }
  return response;
}

const char* NetResultName(NetResult result) {
  switch (result) {
    case NetResult::kOk:
      return "complete";
    case NetResult::kBadUrl:
      return "bad address";
    case NetResult::kResolve:
      return "unknown host";
    case NetResult::kConnect:
      return "no connection";
    case NetResult::kStalled:
      return "stalled";
    case NetResult::kCancelled:
      return "cancelled";
    case NetResult::kTooLarge:
      return "too large";
    case NetResult::kTruncated:
      return "truncated";
    case NetResult::kSinkFailed:
      return "not written";
    case NetResult::kRedirects:
      return "too many redirects";
    case NetResult::kRejected:
      return "refused";
    case NetResult::kProtocol:
      return "protocol error";
  }
  // Reached only for a value outside the listed enumerators, since each one returns above.
  return "unknown";
}

}  // namespace kst::platform
