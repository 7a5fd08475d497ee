/*
 * Reads the first line of a password file byte by byte, stopping at the first newline or at end of
 * file.
 */
#include "tools/common/password_file.h"

#include <cstdio>

#include "platform/files.h"

namespace kst::tools {

bool ReadPasswordFile(const std::string& path, std::string* password) {
  std::FILE* file = platform::OpenStream(path, "rb");
  if (file == nullptr) return false;
  password->clear();
  for (int c; (c = std::fgetc(file)) != EOF && c != '\n';)
    password->push_back(static_cast<char>(c));
  std::fclose(file);
  // Drops one trailing carriage return, so a CRLF file gives the same password.
  if (!password->empty() && password->back() == '\r') password->pop_back();
  return true;
}

}  // namespace kst::tools
