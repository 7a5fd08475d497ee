/*
 * Parses SDDL text into a SecurityDescriptor that holds only an owner and a DACL, writes it back
 * as text, and evaluates it for registry keys. ParseSecurityDescriptor hands each parenthesised
 * entry to ParseAce, which reads flags and rights through the two-letter tables. ParseAce also
 * turns every SID, alias or numeric, into one canonical string, so GrantedRights can match token
 * SIDs by plain string equality. InheritedDescriptor derives the descriptor of a key that has none
 * of its own, and SecurityDescriptorToSddl writes masks in hex so its output parses back to the
 * same rights.
 */
#include "platform/security.h"

#include <charconv>
#include <cstdio>

#include "platform/name_case.h"
#include "platform/registry.h"

namespace kst::platform {
namespace {

struct Alias {
  const char* code;
  const char* sid;
};
// ParseSid matches these codes exactly, with case, and parses the full SID in their place.
constexpr Alias kSidAliases[] = {
    {"WD", "S-1-1-0"},      {"CO", "S-1-3-0"},      {"IU", "S-1-5-4"},      {"AN", "S-1-5-7"},
    {"AU", "S-1-5-11"},     {"SY", "S-1-5-18"},     {"LS", "S-1-5-19"},     {"NS", "S-1-5-20"},
    {"BA", "S-1-5-32-544"}, {"BU", "S-1-5-32-545"}, {"PU", "S-1-5-32-547"},
};

struct Right {
  const char* code;
  uint32_t mask;
};
// Generic rights are mapped to key rights at once: descriptors here guard keys.
constexpr Right kRights[] = {
    {"KA", kKeyAllAccess},
    {"KR", kKeyRead},
    {"KW", kKeyWrite},
    {"KX", kKeyRead},
    {"GA", kKeyAllAccess},
    {"GR", kKeyRead},
    {"GW", kKeyWrite},
    {"GX", kKeyRead},
    {"RC", kReadControl},
    {"SD", kDelete},
    {"WD", kWriteDac},
    {"WO", 0x80000},
    {"CC", kKeyQueryValue},
    {"DC", kKeySetValue},
    {"LC", kKeyCreateSubKey},
    {"SW", kKeyEnumerateSubKeys},
    {"RP", 0x10},
    {"WP", 0x20},
    {"FA", 0x1F01FF},
};

struct Flag {
  const char* code;
  uint32_t bit;
};
constexpr Flag kFlags[] = {{"OI", kAceObjectInherit},
                           {"CI", kAceContainerInherit},
                           {"NP", kAceNoPropagate},
                           {"IO", kAceInheritOnly},
                           {"ID", kAceInherited}};

// The whole text must be digits of the base: empty text, a sign, trailing characters or a value
// past 64 bits all fail.
bool ParseNumber(std::string_view text, uint64_t* out, int base = 10) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// Two-letter codes back to back ("OICI", "KARC").
template <typename Entry, size_t N, typename Field>
bool ParseCodes(std::string_view text, const Entry (&table)[N], Field field, uint32_t* out) {
  *out = 0;
  // An empty field succeeds with 0, so "(A;;;;;WD)" has no flags and no rights; an odd length or
  // any unknown pair fails the whole field.
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    std::string_view code = text.substr(i, 2);
    bool known = false;
    for (const Entry& e : table) {
      if (code == e.code) {
        *out |= e.*field;
        known = true;
        break;
      }
    }
    if (!known) return false;
  }
  return true;
}

// Parsing and then printing normalizes a SID, so "WD", "s-1-1-0" and "S-1-1-0" all become
// "S-1-1-0".
std::string CanonicalSid(std::string_view text, bool* ok) {
  Sid sid;
  *ok = ParseSid(text, &sid);
  return *ok ? SidToString(sid) : std::string();
}

bool ParseAce(std::string_view body, Ace* ace) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    size_t semi = body.find(';', start);
    fields.push_back(body.substr(start, semi - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  // Exactly six fields: type, flags, rights, two object-type fields that are ignored, and the
  // trustee SID.
  if (fields.size() != 6) return false;
  if (fields[0] == "A") {
    ace->allow = true;
  } else if (fields[0] == "D") {
    ace->allow = false;
  } else {
    return false;
  }
  if (!ParseCodes(fields[1], kFlags, &Flag::bit, &ace->flags)) return false;
  std::string_view rights = fields[2];
  if (rights.size() > 2 && rights[0] == '0' && (rights[1] == 'x' || rights[1] == 'X')) {
    uint64_t mask = 0;
    if (!ParseNumber(rights.substr(2), &mask, 16) || mask > 0xFFFFFFFFu) return false;
    ace->mask = static_cast<uint32_t>(mask);
    // Generic bits given in hex map like their letter codes.
    const uint32_t generic = ace->mask & 0xF0000000u;
    ace->mask &= ~0xF0000000u;
    // The top four bits are cleared and replaced: 0x10000000 adds kKeyAllAccess, 0x80000000 or
    // 0x20000000 adds kKeyRead, and 0x40000000 adds kKeyWrite.
    if (generic & 0x10000000u) ace->mask |= kKeyAllAccess;
    if (generic & 0xA0000000u) ace->mask |= kKeyRead;
    if (generic & 0x40000000u) ace->mask |= kKeyWrite;
  } else if (!ParseCodes(rights, kRights, &Right::mask, &ace->mask)) {
    return false;
  }
  bool ok = false;
  ace->sid = CanonicalSid(fields[5], &ok);
  return ok;
}

}  // namespace

bool ParseSid(std::string_view text, Sid* out) {
  for (const Alias& alias : kSidAliases) {
    if (text == alias.code) return ParseSid(alias.sid, out);
  }
  if (text.size() < 4 || !EqualNoCaseAscii(text.substr(0, 2), "S-")) return false;
  std::vector<uint64_t> parts;
  for (size_t start = 2;;) {
    size_t dash = text.find('-', start);
    uint64_t n = 0;
    if (!ParseNumber(text.substr(start, dash - start), &n)) return false;
    parts.push_back(n);
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  // Revision, authority, then at most 15 subauthorities.
  if (parts.size() < 2 || parts[0] != 1 || parts.size() > 17) return false;
  if (parts[1] >= (uint64_t{1} << 48)) return false;
  Sid sid;
  // The authority fills six bytes, most significant first. For "S-1-5-32-544" the parts are 1, 5,
  // 32 and 544, so authority[5] becomes 5 and the sub-authorities are 32 and 544.
  for (int i = 0; i < 6; ++i) sid.authority[5 - i] = static_cast<uint8_t>(parts[1] >> (8 * i));
  for (size_t i = 2; i < parts.size(); ++i) {
    if (parts[i] > 0xFFFFFFFFu) return false;
    sid.sub_authorities.push_back(static_cast<uint32_t>(parts[i]));
  }
  *out = std::move(sid);
  return true;
}

std::string SidToString(const Sid& sid) {
  uint64_t authority = 0;
  for (uint8_t byte : sid.authority) authority = (authority << 8) | byte;
  std::string text = "S-1-" + std::to_string(authority);
  for (uint32_t sub : sid.sub_authorities) text += "-" + std::to_string(sub);
  return text;
}

bool ParseSecurityDescriptor(std::string_view sddl, SecurityDescriptor* out) {
  SecurityDescriptor sd;
  size_t i = 0;
  while (i < sddl.size()) {
    if (i + 1 >= sddl.size() || sddl[i + 1] != ':') return false;
    const char part = sddl[i];
    size_t end = i + 2;
    int depth = 0;
    while (end < sddl.size()) {
      char c = sddl[end];
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (depth == 0 && end + 1 < sddl.size() && sddl[end + 1] == ':' &&
          std::string_view("OGDS").find(c) != std::string_view::npos) {
        break;
      }
      ++end;
    }
    std::string_view body = sddl.substr(i + 2, end - i - 2);
    // Parts are split at an "X:" outside parentheses, as in the SDDL merge but without its strict
    // checks. G and S bodies are accepted and dropped.
    if (part == 'O') {
      bool ok = false;
      sd.owner = CanonicalSid(body, &ok);
      if (!ok) return false;
    } else if (part == 'D') {
      sd.has_dacl = true;
      size_t first = body.find('(');
      // Leading control flags ("P", "AI", "AR") change nothing here.
      for (size_t a = first; a != std::string_view::npos && a < body.size();) {
        size_t close = body.find(')', a);
        // Text between entries, or a missing ")", rejects the whole descriptor.
        if (body[a] != '(' || close == std::string_view::npos) return false;
        Ace ace;
        if (!ParseAce(body.substr(a + 1, close - a - 1), &ace)) return false;
        sd.dacl.push_back(std::move(ace));
        a = close + 1;
      }
    } else if (part != 'G' && part != 'S') {
      return false;
    }
    i = end;
  }
  *out = std::move(sd);
  return true;
}

std::string SecurityDescriptorToSddl(const SecurityDescriptor& sd) {
  std::string text;
  if (!sd.owner.empty()) text += "O:" + sd.owner;
  if (!sd.has_dacl) return text;
  text += "D:";
  for (const Ace& ace : sd.dacl) {
    text += ace.allow ? "(A;" : "(D;";
    for (const Flag& flag : kFlags) {
      if (ace.flags & flag.bit) text += flag.code;
    }
    char mask[16];
    // Rights are always written in hex, as in "(A;OICI;0x20019;;;S-1-1-0)", which ParseAce reads
    // back through its hex path; a zero mask gives "0x0".
    std::snprintf(mask, sizeof mask, ";0x%x;;;", ace.mask);
    text += mask + ace.sid + ")";
  }
  return text;
}

uint32_t GrantedRights(const SecurityDescriptor& sd, const std::vector<std::string>& token_sids,
                       uint32_t desired) {
  auto holds = [&](const std::string& sid) {
    for (const std::string& mine : token_sids) {
      if (mine == sid) return true;
    }
    return false;
  };
  uint32_t granted = 0;
  // The owner gets READ_CONTROL and WRITE_DAC before any entry is read, so a deny entry cannot
  // take them away. A descriptor without a DACL grants every desired right.
  if (!sd.owner.empty() && holds(sd.owner)) granted |= desired & (kReadControl | kWriteDac);
  if (!sd.has_dacl) return desired;
  uint32_t denied = 0;
  for (const Ace& ace : sd.dacl) {
    if ((ace.flags & kAceInheritOnly) || !holds(ace.sid)) continue;
    // First match wins for each bit, as the system's ordered check does.
    const uint32_t undecided = desired & ~(granted | denied);
    if (ace.allow) {
      granted |= undecided & ace.mask;
    } else {
      denied |= undecided & ace.mask;
    }
  }
  return granted & desired;
}

SecurityDescriptor InheritedDescriptor(const SecurityDescriptor& parent, int hops) {
  SecurityDescriptor child;
  child.owner = parent.owner;
  child.has_dacl = parent.has_dacl;
  for (const Ace& ace : parent.dacl) {
    // Only container-inherit entries reach a key, and a no-propagate entry reaches only the direct
    // child (hops 1). Inherit-only is cleared so the entry applies to the child itself, and ID
    // marks it as inherited.
    if (!(ace.flags & kAceContainerInherit)) continue;
    if ((ace.flags & kAceNoPropagate) && hops > 1) continue;
    Ace inherited = ace;
    inherited.flags = (ace.flags & ~kAceInheritOnly) | kAceInherited;
    child.dacl.push_back(std::move(inherited));
  }
  return child;
}

}  // namespace kst::platform
