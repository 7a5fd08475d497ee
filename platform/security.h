// Security port: security identifiers, the process token, access lists and
// the access check that the registry applies to keys with a descriptor.
//
// Descriptors travel as SDDL text ("O:<sid>D:(A;OICI;KA;;;SY)"); this header
// gives the structured form product code builds them from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kst::platform {

// A SID in its binary parts (revision 1).
struct Sid {
  std::array<uint8_t, 6> authority{};  // big-endian 48-bit identifier authority
  std::vector<uint32_t> sub_authorities;
  bool operator==(const Sid&) const = default;
};

inline constexpr char kLocalSystemSid[] = "S-1-5-18";
inline constexpr char kEveryoneSid[] = "S-1-1-0";
inline constexpr char kAdministratorsSid[] = "S-1-5-32-544";

// "S-1-5-21-..." or an SDDL alias ("SY", "WD", "BA", "BU", "AU", "IU",
// "CO", "LS", "NS", "AN", "PU"); false for anything else.
bool ParseSid(std::string_view text, Sid* out);
// The standard "S-1-<authority>-<sub>..." text.
std::string SidToString(const Sid& sid);

// TokenUser of this process's token: the prefix user's SID. It is the same in
// every process of one prefix user and differs between computer or user
// names. False only when the machine cannot name a user.
bool GetTokenUserSid(Sid* out);
// Every SID this process's token holds: its user, Everyone, the
// authenticated and interactive users, Users, and Administrators when the
// machine's user is an administrator.
std::vector<std::string> TokenSids();

// ACE flags (SDDL "OI", "CI", "NP", "IO", "ID").
inline constexpr uint32_t kAceObjectInherit = 0x1;
inline constexpr uint32_t kAceContainerInherit = 0x2;
inline constexpr uint32_t kAceNoPropagate = 0x4;
inline constexpr uint32_t kAceInheritOnly = 0x8;
inline constexpr uint32_t kAceInherited = 0x10;

struct Ace {
  bool allow = true;  // access-allowed ("A") or access-denied ("D")
  uint32_t flags = 0;
  uint32_t mask = 0;  // generic key rights already mapped to key rights
  std::string sid;    // "S-1-..." form
};

struct SecurityDescriptor {
  std::string owner;      // "S-1-..." or "" for none
  bool has_dacl = false;  // false: no "D:" part (everyone has every right)
  std::vector<Ace> dacl;  // an empty list with has_dacl refuses everyone
};

// Parses SDDL (owner and DACL are kept; group and SACL are ignored). False
// for an ACE whose type, flags, rights or SID is not understood.
bool ParseSecurityDescriptor(std::string_view sddl, SecurityDescriptor* out);
// SDDL of the owner (when set) and the DACL (when present), masks in hex.
std::string SecurityDescriptorToSddl(const SecurityDescriptor& sd);

// The rights of `desired` that a DACL grants to a token holding `token_sids`:
// deny ACEs of the token's SIDs take away, allow ACEs grant; inherit-only
// ACEs do not apply. The owner always holds READ_CONTROL and WRITE_DAC.
uint32_t GrantedRights(const SecurityDescriptor& sd, const std::vector<std::string>& token_sids,
                       uint32_t desired);

// The descriptor a key without one of its own has in effect: the parent's
// owner and the parent's container-inheritable ACEs (marked inherited).
// `hops` is 1 for a direct child; no-propagate ACEs stop after one hop.
SecurityDescriptor InheritedDescriptor(const SecurityDescriptor& parent, int hops);

}  // namespace kst::platform
