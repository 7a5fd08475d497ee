/*
 * Walks a folder tree to encrypt its plain files or decrypt its .vxf files, and decrypts one .vxf
 * beside itself. Walk::Folder handles a folder's files before it recurses into the subfolders it
 * gathered, and every entry first passes Refusal, whose reasons go to the SkipLog. Encryption
 * state is made only when needed: the snapshot of files other programs hold, and an
 * InPlaceEncryption lot that is finished each time kLotBytes are pending and once more after the
 * walk.
 */
#include "securefolder/tree_walk.h"

#include <optional>
#include <vector>

#include "clean/file_primitives.h"
#include "clean/format_text.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/utf16.h"
#include "securefolder/encrypt_in_place.h"
#include "securefolder/folder_location.h"
#include "securefolder/vxf_file.h"
#include "ui/message_box.h"
#include "ui/private_messages.h"

namespace kst::securefolder {
namespace {

// Shorter than this, a path is a bare drive root.
constexpr size_t kShortestWalkPath = 4;
// Plain bytes encrypted before their files are shredded together: the device
// is waited for once a lot, and the disk holds at most this much twice.
constexpr uint64_t kLotBytes = 64ull << 20;

// Compared in ASCII without case, so DESKTOP.INI matches too.
bool IsExcludedName(std::string_view name) {
  return name.starts_with("~") || platform::EqualNoCaseAscii(name, "desktop.ini") ||
         platform::EqualNoCaseAscii(name, "folder.htt");
}

// A zero handle means no listener. Otherwise the message carries a pointer into name, so name must
// outlive the send.
void Notify(const WalkContext& context, const std::string& name) {
  if (context.progress == 0) return;
  ui::CurrentEventLoop().SendMessage(context.progress, ui::kMsgFileProgress, 0,
                                     reinterpret_cast<ui::LParam>(name.c_str()));
}

bool Stopped(const WalkContext& context) {
  return context.stop != nullptr && context.stop->load() != 0;
}

void Skip(const WalkContext& context, const char* why, const std::string& path) {
  if (context.skips != nullptr) context.skips->Note(why, path);
}

// Why an entry of a folder is not walked at all, or null.
const char* Refusal(const platform::FindData& entry, const std::string& full) {
  // The first failing test names the reason. A path of exactly kMaxPath characters already counts
  // as too long.
  if (!platform::Utf8ToUtf16(entry.name)) return "name is not UTF-8";
  if (full.size() >= kMaxPath) return "path is too long";
  if (entry.attributes & platform::kAttrReparsePoint) return "is a link";
  return nullptr;
}

// The walk's own state: the look at which files other programs hold is
// taken once, when the first plain file needs it.
struct Walk {
  const WalkContext& context;
  bool encrypt;
  std::string ss_data;
  std::optional<platform::OpenFilesSnapshot> held;
  std::optional<InPlaceEncryption> lot;

  // The snapshot is taken on the first call and then reused, so files that other programs open
  // later in the walk go unseen.
  bool HeldElsewhere(const std::string& path) {
    if (!held) held = platform::OpenFilesSnapshot::Take();
    return held->Holds(path);
  }

  // A dry run (would_encrypt set) lists the file before the held-file check, so it never takes the
  // snapshot.
  void EncryptFile(const std::string& folder, const platform::FindData& entry,
                   const std::string& full) {
    if (clean::SamePath(full, folder + "\\desktop.ini") || IsExcludedName(entry.name) ||
        platform::IsTemporaryFileName(entry.name) || HasVxfMark(full))
      return;
    if (context.opened != nullptr && context.opened->Contains(full)) return;
    if (!ss_data.empty() && IsInside(full, ss_data)) return;
    if (context.would_encrypt != nullptr) {
      context.would_encrypt->push_back(full);
      return;
    }
    // Encrypting a file that a program is writing would lose what it writes.
    if (HeldElsewhere(full)) return;
    Notify(context, entry.name);
    if (!lot) lot.emplace(context.credentials.user, context.credentials.password);
    lot->Add(full);
    // kLotBytes is 64 MiB. Three 30 MiB files leave 90 MiB pending after the third Add, and that
    // Add finishes the lot.
    if (lot->pending_bytes() >= kLotBytes) lot->Finish();
  }

  // After a stop, each subfolder still queued by an enclosing folder is listed but returns at its
  // first entry.
  void Folder(const std::string& folder) {
    std::vector<std::string> subfolders;
    for (const platform::FindData& entry : core::FolderEntries(folder)) {
      if (Stopped(context)) return;
      const std::string full = folder + "\\" + entry.name;
      if (const char* why = Refusal(entry, full)) {
        Skip(context, why, full);
        continue;
      }
      if (entry.attributes & platform::kAttrDirectory) {
        subfolders.push_back(full);
      } else if (encrypt) {
        EncryptFile(folder, entry, full);
      } else if (!context.keep_existing_plain || !HasVxfExtension(full) ||
                 core::PathKind(PlainPathOf(full)) < 0) {
        // A file is skipped only when keep_existing_plain is set, its name ends in .vxf and its
        // plain path exists, so a.txt.vxf beside a.txt stays. The call is non-interactive, so the
        // earlier-password fallback applies.
        std::string out;
        DecryptOneFile(full, &out, false, context);
      }
    }
    for (const std::string& subfolder : subfolders) Folder(subfolder);
  }
};

}  // namespace

// The line is logged outside the lock. A later Note for the same path logs nothing, whatever its
// reason.
void SkipLog::Note(const char* why, const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    if (!noted_.insert(path).second) return;
  }
  core::LogLine("Skipped [%s]: %s.", path.c_str(), why);
}

// The last dot counts only when it comes after the last separator: C:\x\a.txt.vxf gives
// C:\x\a.txt, while C:\a.b\file stays whole. Any extension is dropped, not only .vxf.
std::string PlainPathOf(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::string(path);
  return std::string(path.substr(0, dot));
}

bool WalkTree(std::string_view path, bool encrypt, const WalkContext& context) {
  const std::string root = core::TrimPathEnd(path);
  if (root.size() < kShortestWalkPath) {
    core::LogLine("SYSTEM ERROR: [%s]", std::string(path).c_str());
    return false;
  }
  Walk walk{context, encrypt, {}, std::nullopt, std::nullopt};
  if (!context.secure_folder.empty()) {
    const std::string parent = ParentFolder(context.secure_folder);
    if (!parent.empty()) walk.ss_data = parent + "\\ss_data";
  }
  walk.Folder(root);
  // Finishes the last, partial lot. The result is true even when single files failed.
  if (walk.lot) walk.lot->Finish();
  return true;
}

bool DecryptOneFile(std::string_view path_view, std::string* out_path, bool interactive,
                    const WalkContext& context) {
  const std::string path(path_view);
  std::string out = PlainPathOf(path);
  const std::string name = path.substr(path.find_last_of("\\/") + 1);
  // Not a .vxf: only an empty file named .vxf whose plain path differs is handled. It is moved to
  // that path when nothing is there and deleted otherwise, and either way the result is true.
  if (!IsVxfFile(path)) {
    platform::FileInfo info;
    const bool empty = platform::GetFileInfo(path, &info) && info.size == 0;
    if (!empty || !HasVxfExtension(path) || out == path) return false;
    if (core::PathKind(out) < 0) {
      platform::MoveFile(path, out);
    } else {
      clean::DeletePath(path);
    }
    Notify(context, name);
    *out_path = out;
    return true;
  }
  Notify(context, name);
  // A name without an extension comes back unchanged, so the output becomes, for example,
  // data_(1).
  if (clean::SamePath(out, path)) out += "_(1)";
  *out_path = out;
  const std::string parent = ParentFolder(context.secure_folder);
  const bool outside = parent.empty() || !IsInside(path, parent);
  // Any answer but Yes returns false with *out_path already set.
  if (outside && core::PathKind(out) == 0) {
    const std::string out_name = out.substr(out.find_last_of("\\/") + 1);
    const std::string question = clean::FormatText(
        "This folder already contains a file named \"%s\" !\n\nWould you like to replace the "
        "existing file\n\"%s\" \n\nwith this one \n\"%s\"?\n\n",
        out_name.c_str(), out.c_str(), path.c_str());
    if (ui::MessageBox(context.credentials.owner, question, core::LoadString(core::kIdsWarning),
                       ui::MB_YESNOCANCEL | ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST) != ui::IDYES)
      return false;
  }
  bool opened = OpenEncryptedFile(path, out, interactive, context.credentials);
  // Tree operations ask nobody, but a file of an earlier password still opens.
  if (!opened && !interactive && context.credentials.earlier_password) {
    VxfHeader header;
    opened = ReadVxfHeader(path, &header) &&
             context.credentials.earlier_password(path, out, header.password_number);
  }
  if (!opened) return false;
  // The .vxf is removed only outside, and only once a file stands at the plain path. Inside, it
  // stays for the next pass.
  if (outside && core::PathKind(out) == 0) clean::DeletePathAside(path);
  return true;
}

}  // namespace kst::securefolder
