// kst-securefolder: the Secure Folder of an installation as the program sees
// it, with the program's own code: its state and the files still plain, and
// whether every .vxf in it opens with a password the user can give.
#include <cstdio>
#include <string>
#include <vector>

#include "core/login_record.h"
#include "core/paths.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "securefolder/folder_location.h"
#include "securefolder/login_check.h"
#include "securefolder/tree_walk.h"
#include "securefolder/used_password_store.h"
#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"
#include "tools/common/tool_command_line.h"

namespace {

namespace sf = kst::securefolder;
namespace platform = kst::platform;

// Exit code 2 comes from UsageError and Fail, not from these constants.
constexpr int kExitOk = 0;
constexpr int kExitFound = 1;  // check: some .vxf does not open

constexpr kst::tools::ToolHelp kHelp = {
    .name = "kst-securefolder",
    .synopsis =
        "status\n"
        "check --password PASSWORD",
    .purpose = "Shows the state of the Secure Folder and checks that its files open.",
    .body =
        "Commands:\n"
        "  status  print the user, the folder, whether it is logged in (shown) or\n"
        "          out (hidden), the password number, how many files are\n"
        "          encrypted and the files still plain\n"
        "  check   tell for every .vxf of the folder whether PASSWORD, the\n"
        "          user's password, or an earlier one that the used-password\n"
        "          store keeps opens it\n",
    .exit_status =
        "  0  done; check: every .vxf opens\n"
        "  1  check: some .vxf opens with no password known (listed)\n"
        "  2  a bad command line, no usable prefix or no Secure Folder user\n",
};

// Every failure after the command line is parsed leaves through here.
int Fail(const std::string& message) { return kst::tools::Fail(message); }

// Filled once by Load and read by both commands: the login record and its folder path as text.
struct Installation {
  kst::core::LoginRecord record;
  std::string folder;
};

// The prefix comes first, then the login record; each failure puts its reason in error.
bool Load(Installation* out, std::string* error) {
  if (!platform::LoadMachine(error)) return false;
  if (!kst::core::LoadLoginRecord(&out->record)) {
    *error = "no Secure Folder user in this installation (no login record)";
    return false;
  }
  out->folder = kst::core::RecordText(out->record.secure_folder_path);
  return true;
}

// Depth-first: a subfolder's .vxf files are appended before the entries after it, in the order
// FolderEntries gives them, and each path is joined with a backslash.
void CollectVxf(const std::string& folder, std::vector<std::string>* out) {
  for (const platform::FindData& entry : kst::core::FolderEntries(folder)) {
    const std::string path = folder + "\\" + entry.name;
    if (kst::core::IsSubfolder(entry)) {
      CollectVxf(path, out);
    } else if (sf::IsVxfFile(path)) {
      out->push_back(path);
    }
  }
}

int Status(const Installation& installation) {
  const std::string& folder = installation.folder;
  std::printf("user:            %s\n",
              kst::core::RecordText(installation.record.user_name).c_str());
  std::printf("folder:          %s\n", folder.c_str());
  // The password number is printed before the folder is checked, so it shows even when there is no
  // folder.
  std::printf("password number: %u\n", sf::CurrentPasswordNumber());
  const uint32_t attributes = platform::GetFileAttributes(folder);
  // A missing folder, or a file in its place, is reported but still exits 0.
  if (attributes == platform::kInvalidFileAttributes || !(attributes & platform::kAttrDirectory)) {
    std::printf("state:           no folder there\n");
    return kExitOk;
  }
  // Hidden means logged out; the note about desktop.ini is added only when that file is in use.
  if (attributes & platform::kAttrHidden) {
    const bool held = platform::IsFileInUse(folder + "\\desktop.ini");
    std::printf("state:           logged out (hidden%s)\n",
                held ? ", its desktop.ini held by the program" : "");
  } else {
    std::printf("state:           logged in (shown)\n");
  }
  // WalkTree fills plain through would_encrypt, but only for a folder that NamesProductFolder
  // accepts; otherwise the plain count is 0.
  std::vector<std::string> plain;
  sf::WalkContext context;
  context.secure_folder = folder;
  context.would_encrypt = &plain;
  if (sf::NamesProductFolder(folder)) sf::WalkTree(folder, true, context);
  std::vector<std::string> sealed;
  // The .vxf count does not depend on NamesProductFolder.
  CollectVxf(folder, &sealed);
  std::printf("encrypted files: %zu\n", sealed.size());
  std::printf("plain files:     %zu\n", plain.size());
  for (const std::string& path : plain) std::printf("  %s\n", path.c_str());
  return kExitOk;
}

int Check(const Installation& installation, const std::string& password) {
  const std::string user = kst::core::RecordText(installation.record.user_name);
  // The current password must be the user's before any file is tried.
  if (!sf::CheckLogin(user, password)) return Fail("the password is not the user's");
  sf::PasswordHistory history;
  const std::string store = sf::StoreFolder() + sf::kStoreFileName;
  const sf::StoreState state = sf::ReadPasswordStore(store, user, password, &history);
  // The pending store is read only when the main one is unreadable, and its result is ignored, so
  // history may end up empty.
  if (state == sf::StoreState::kUnreadable) {
    // A change cut short leaves the new store beside the old one.
    sf::ReadPasswordStore(sf::StoreFolder() + sf::kPendingStoreFileName, user, password, &history);
  }
  std::vector<std::string> sealed;
  CollectVxf(installation.folder, &sealed);
  // The header for the current password is built once and compared with every file.
  const sf::VxfHeader current = sf::BuildHeader(user, password);
  size_t lost = 0;
  for (const std::string& path : sealed) {
    sf::VxfHeader header;
    // Files whose header cannot be read are never counted as lost, so they are included in the
    // "open" total.
    if (!sf::ReadVxfHeader(path, &header)) continue;  // empty: opens without a password
    bool opens = sf::SameCredentials(header, current);
    // Only the earlier password stored under the file's own password number is tried.
    const auto earlier = history.passwords.find(header.password_number);
    if (!opens && earlier != history.passwords.end())
      opens = sf::SameCredentials(header, sf::BuildHeader(user, earlier->second));
    if (!opens) {
      ++lost;
      std::printf("does not open: %s (password number %u)\n", path.c_str(),
                  header.password_number);
    }
  }
  // For example, 5 files with 2 lost prints "5 encrypted files, 3 open with a known password".
  std::printf("%zu encrypted files, %zu open with a known password\n", sealed.size(),
              sealed.size() - lost);
  return lost == 0 ? kExitOk : kExitFound;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto done = kst::tools::StartTool(kHelp, argc, argv, &args)) return *done;
  std::string password;
  std::string error;
  // --password is taken for either command; status ignores it.
  if (!kst::tools::TakeOption(&args, "--password", &password, &error))
    return kst::tools::UsageError(error);
  if (!kst::tools::EndOptions(&args, &error))
    return kst::tools::UsageError("unknown option " + error);
  // Exactly one operand is allowed, and it must be a known command.
  if (args.size() != 1 || (args[0] != "status" && args[0] != "check"))
    return kst::tools::UsageError("give status or check");
  if (args[0] == "check" && password.empty())
    return kst::tools::UsageError("check needs --password PASSWORD");
  Installation installation;
  // The prefix is touched only after the command line has passed every check.
  if (!Load(&installation, &error)) return Fail(error);
  return args[0] == "status" ? Status(installation) : Check(installation, password);
}
