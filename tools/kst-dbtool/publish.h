// An update folder that any web server can serve: the databases with their
// head files below "update/", the definitions with their version file below
// "defs/qs_scan/". Point the installation's updateurl at <base>/update/ and
// defsurl at <base>/defs/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qsscan/definitions.h"

namespace kst::dbtool {

struct PublishOptions {
  // Host folder with threats.txt, websites.txt and definitions.txt.
  std::string source_folder;
  // Host folder to write into (made when missing).
  std::string out_folder;
  int32_t threat_version = 1;
  int32_t web_version = 1;
  int32_t definitions_version = 1;
  int32_t build = 396;
  size_t lead = qsscan::kDroppedPairs;
};

struct PublishedFile {
  std::string path;  // relative to the out folder, with "/"
  uint64_t size = 0;
  std::string note;  // what it is, e.g. "threat database version 3, 12 entries"
};

// Builds every file from the sources and writes each under a temporary name
// first, then renames it, databases before the head files and definitions
// before their version file, so a server never hands out a head or version
// that announces a file not yet complete. False with a reason on the first
// source or write error.
bool Publish(const PublishOptions& options, std::vector<PublishedFile>* written,
             std::string* error);

}  // namespace kst::dbtool
