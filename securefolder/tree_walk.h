// Walking the Secure Folder (or a folder the user chose) to encrypt every
// plain file or decrypt every .vxf, and decrypting a single .vxf beside
// itself.
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "securefolder/open_encrypted_file.h"
#include "securefolder/opened_files.h"
#include "ui/event_loop.h"

namespace kst::securefolder {

// Entries a walk refuses to touch (links, names that are not UTF-8, paths
// too long) are logged once per path for the life of this object, however
// often the pass meets them. Safe from any thread.
class SkipLog {
 public:
  void Note(const char* why, const std::string& path);

 private:
  std::mutex mutex_;  // guards noted_
  std::set<std::string> noted_;
};

struct WalkContext {
  VxfOpenContext credentials;  // the user's name and password, the earlier ones, the owner
  std::string secure_folder;   // decides what counts as inside, and the ss_data folder
  const OpenedFiles* opened = nullptr;  // left plain while listed
  ui::WindowHandle progress = 0;        // receives the file progress message, when set
  const std::atomic<uint32_t>* stop = nullptr;  // not 0: the walk ends between two files
  SkipLog* skips = nullptr;
  // Decrypting: a plain file already beside its .vxf is the newer state
  // (opened and maybe edited, or kept by a cut-off encryption) and stays.
  bool keep_existing_plain = false;
  // Encrypting: when set, nothing is encrypted; the files the pass would
  // encrypt are listed here instead.
  std::vector<std::string>* would_encrypt = nullptr;
};

// Encrypts (or decrypts) every file below `path`, files of a folder before
// its subfolders. Encrypting leaves alone: desktop.ini, folder.htt and names
// beginning with "~", .vxf files, listed opened files, files other programs
// hold open, and anything under the ss_data folder. Refuses a bare drive
// root (false, logged); every failing file is logged and the walk goes on.
bool WalkTree(std::string_view path, bool encrypt, const WalkContext& context);

// Decrypts one .vxf to its name without ".vxf" (*out_path). Outside the
// Secure Folder's parent an existing plain file is replaced only when the
// user agrees, and the .vxf is wiped once decrypted; inside, the .vxf stays
// for the next pass. An empty .vxf becomes its plain name. True when a plain
// file now stands in its place.
bool DecryptOneFile(std::string_view path, std::string* out_path, bool interactive,
                    const WalkContext& context);

// The plain name of a .vxf path: the path without its last extension.
std::string PlainPathOf(std::string_view path);

}  // namespace kst::securefolder
