// The process token of the prefix user.
#include <string_view>

#include "platform/machine.h"
#include "platform/name_case.h"
#include "platform/security.h"

namespace kst::platform {
namespace {

// FNV-1a over the folded names, so the SID does not change with the case a
// machine.ini spells them in.
uint32_t Fnv1a(std::string_view text, uint32_t seed) {
  uint32_t h = 2166136261u ^ seed;
  for (char c : text) {
    h ^= static_cast<uint8_t>(LowerAscii(c));
    h *= 16777619u;
  }
  return h;
}

}  // namespace

// A machine SID ("S-1-5-21-a-b-c") made from the computer name, and the
// relative id 1000 that a workstation's first user account gets.
bool GetTokenUserSid(Sid* out) {
  const MachineInfo& machine = Machine();
  if (machine.user_name.empty()) return false;
  const std::string who = machine.computer_name + "\\" + machine.user_name;
  Sid sid;
  sid.authority = {0, 0, 0, 0, 0, 5};
  sid.sub_authorities = {21, Fnv1a(who, 1), Fnv1a(who, 2), Fnv1a(who, 3), 1000};
  *out = std::move(sid);
  return true;
}

std::vector<std::string> TokenSids() {
  std::vector<std::string> sids;
  Sid user;
  if (GetTokenUserSid(&user)) sids.push_back(SidToString(user));
  for (const char* group : {kEveryoneSid, "S-1-5-11", "S-1-5-4", "S-1-5-32-545"}) {
    sids.push_back(group);
  }
  if (IsAdmin()) sids.push_back(kAdministratorsSid);
  return sids;
}

}  // namespace kst::platform
