// The Zip port on libzip.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "platform/files.h"
#include "platform/win_error.h"
#include "platform/zip.h"

namespace kst::platform {
namespace {

namespace fs = std::filesystem;

// Entries are read in pieces of this size.
constexpr size_t kReadPiece = 256 * 1024;

// Compares byte by byte, ignoring case and treating either slash as '/', so "Dir\A.TXT" matches
// "dir/a.txt", while names of different lengths never match.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] == '\\' ? '/' : a[i];
    const char y = b[i] == '\\' ? '/' : b[i];
    if (std::tolower(static_cast<unsigned char>(x)) != std::tolower(static_cast<unsigned char>(y)))
      return false;
  }
  return true;
}

// An archive inside a larger file, its last bytes read from memory: a libzip
// source of its own, so nothing is copied out before it is read.
class PartSource {
 public:
  // Takes the descriptor over and closes it when destroyed; once handed to
  // zip_source_function_create, libzip owns the object and deletes it on ZIP_SOURCE_FREE.
  PartSource(int fd, uint64_t offset, uint64_t length, std::string last_bytes)
      : fd_(fd), offset_(offset), length_(length), last_(std::move(last_bytes)) {
    zip_error_init(&error_);
  }
  ~PartSource() {
    zip_error_fini(&error_);
    close(fd_);
  }

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t size, zip_source_cmd_t command) {
    return static_cast<PartSource*>(self)->Serve(data, size, command);
  }

 private:
  // Answers libzip's commands; position_ is the read point within the part and is reset to 0 on
  // open, and STAT reports only the part's length.
  zip_int64_t Serve(void* data, zip_uint64_t size, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        position_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return Read(static_cast<char*>(data), size);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = length_;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(*stat);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, size);
      case ZIP_SOURCE_FREE:
        delete this;
        return 0;
      // libzip computes the target from the request; a target outside the part fails, with error_
      // set.
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t at =
            zip_source_seek_compute_offset(position_, length_, data, size, &error_);
        if (at < 0) return -1;
        position_ = static_cast<uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(position_);
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  // Serves bytes from the file before last_at and from last_ after it; with length 100 and 22 last
  // bytes, last_at is 78, so reading 30 bytes at position 70 takes 8 from the file at offset_ + 70
  // and then 22 from last_, and a read at or past the end returns 0.
  zip_int64_t Read(char* out, zip_uint64_t wanted) {
    const uint64_t count = std::min<uint64_t>(wanted, length_ - std::min(position_, length_));
    // OpenPart requires last_ to be no longer than the part, so this subtraction stays in range.
    const uint64_t last_at = length_ - last_.size();
    uint64_t done = 0;
    while (done < count) {
      const uint64_t at = position_ + done;
      if (at >= last_at) {
        const size_t n = static_cast<size_t>(count - done);
        std::copy_n(last_.data() + (at - last_at), n, out + done);
        done += n;
        continue;
      }
      const size_t n = static_cast<size_t>(std::min(count - done, last_at - at));
      // pread may return fewer bytes than asked and the loop goes on; a zero return means the file
      // ended before the part did, and is reported as an error.
      const ssize_t got = pread(fd_, out + done, n, static_cast<off_t>(offset_ + at));
      if (got <= 0) {
        zip_error_set(&error_, ZIP_ER_READ, got < 0 ? errno : EIO);
        return -1;
      }
      done += static_cast<uint64_t>(got);
    }
    position_ += done;
    return static_cast<zip_int64_t>(done);
  }

  const int fd_;
  const uint64_t offset_;
  const uint64_t length_;
  const std::string last_;
  uint64_t position_ = 0;
  zip_error_t error_;
};

// Reading side of the port over one libzip archive, opened by one of OpenFile, OpenSource or
// OpenBytes and discarded without writing when the reader is destroyed.
class LibZipReader final : public ZipReader {
 public:
  // `bytes` backs an archive read from memory; empty for a file.
  explicit LibZipReader(std::string bytes) : bytes_(std::move(bytes)) {}
  ~LibZipReader() override {
    if (archive_) zip_discard(archive_);
  }

  bool OpenFile(const std::string& host_path) {
    int error = 0;
    archive_ = zip_open(host_path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    return archive_ != nullptr;
  }

  // Takes `source` over, also when the archive cannot be opened.
  bool OpenSource(zip_source_t* source) {
    zip_error_t error;
    zip_error_init(&error);
    // On failure libzip leaves the source to the caller, so it is freed here; for a PartSource,
    // that deletes the object and closes its descriptor.
    archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive_ == nullptr) zip_source_free(source);
    zip_error_fini(&error);
    return archive_ != nullptr;
  }

  bool OpenBytes() {
    // libzip takes nothing at all for an archive without entries; we do not.
    if (bytes_.empty()) return false;
    zip_error_t error;
    zip_error_init(&error);
    // The buffer source points into bytes_ without copying or freeing it, so bytes_ has to live as
    // long as archive_.
    zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
    if (source != nullptr) {
      archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
      if (archive_ == nullptr) zip_source_free(source);
    }
    zip_error_fini(&error);
    return archive_ != nullptr;
  }

  // Names in index order, raw as stored; an entry without a name gives an empty string.
  std::vector<std::string> Names() const override {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
      names.emplace_back(name ? name : "");
    }
    return names;
  }

  // Returns nothing for an unknown name, an unknown or over-limit size, an encrypted entry, or a
  // folder, which is a name ending in '/'.
  std::optional<std::string> Read(std::string_view name, uint64_t max_bytes) override {
    const int64_t index = Find(name);
    if (index < 0) return std::nullopt;
    const auto at = static_cast<zip_uint64_t>(index);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, at, 0, &stat) != 0) return std::nullopt;
    if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > max_bytes) return std::nullopt;
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
      return std::nullopt;
    if ((stat.valid & ZIP_STAT_NAME) && stat.name[0] != '\0' &&
        stat.name[std::char_traits<char>::length(stat.name) - 1] == '/')
      return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive_, at, 0);
    if (file == nullptr) return std::nullopt;
    std::string data(static_cast<size_t>(stat.size), '\0');
    const auto size = static_cast<zip_int64_t>(stat.size);
    // An empty entry skips the first read but still gets the end check below.
    const zip_int64_t got = size == 0 ? 0 : zip_fread(file, data.data(), stat.size);
    // Reading on to the end checks the checksum, and that the entry is no
    // longer than its directory says.
    char extra = 0;
    const bool ok = got == size && zip_fread(file, &extra, 1) == 0;
    zip_fclose(file);
    if (!ok) return std::nullopt;
    return data;
  }

  std::vector<ZipEntryInfo> Entries() const override {
    std::vector<ZipEntryInfo> entries;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const auto at = static_cast<zip_uint64_t>(i);
      ZipEntryInfo entry;
      zip_stat_t stat;
      zip_stat_init(&stat);
      // If stat fails, the name stays empty and the size keeps its default.
      if (zip_stat_index(archive_, at, ZIP_FL_ENC_RAW, &stat) == 0) {
        if (stat.valid & ZIP_STAT_NAME) entry.name = stat.name;
        if (stat.valid & ZIP_STAT_SIZE) entry.size = stat.size;
      }
      entry.folder = !entry.name.empty() && entry.name.back() == '/';
      zip_uint8_t system = 0;
      zip_uint32_t attributes = 0;
      if (zip_file_get_external_attributes(archive_, at, 0, &system, &attributes) == 0 &&
          system == ZIP_OPSYS_UNIX) {
        // Unix external attributes hold the file mode in their upper 16 bits; links are recognized
        // only from that host system.
        entry.link = S_ISLNK(attributes >> 16);
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  }

  // Streams the entry at index to sink in kReadPiece pieces; false from sink stops the read with
  // failure, and success also needs the bytes seen to equal the stated size.
  bool ReadTo(size_t index, const Sink& sink) override {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
      return false;
    if ((stat.valid & ZIP_STAT_NAME) && stat.name[0] != '\0' &&
        stat.name[std::char_traits<char>::length(stat.name) - 1] == '/')
      return false;
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (file == nullptr) return false;
    std::vector<char> buffer(kReadPiece);
    uint64_t total = 0;
    bool ok = true;
    for (;;) {
      const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
      // The checksum is checked at the end; a short or long entry fails it.
      if (got < 0) ok = false;
      if (got <= 0) break;
      total += static_cast<uint64_t>(got);
      if (!sink(buffer.data(), static_cast<size_t>(got))) {
        ok = false;
        break;
      }
    }
    zip_fclose(file);
    return ok && total == stat.size;
  }

 protected:
  // An exact raw-name lookup comes first; otherwise the first entry in index order that SameName
  // accepts wins, so "A\b" finds a stored "a/b".
  int64_t Find(std::string_view name) const override {
    const std::string wanted(name);
    const zip_int64_t exact = zip_name_locate(archive_, wanted.c_str(), ZIP_FL_ENC_RAW);
    if (exact >= 0) return exact;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* stored = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
      if (stored && SameName(stored, name)) return i;
    }
    return -1;
  }

 private:
  std::string bytes_;
  zip_t* archive_ = nullptr;
};

// Level 0 stores and any other level deflates; a negative level passes flags 0, libzip's default,
// and levels above 9 are clamped, so 12 becomes 9.
bool SetLevel(zip_t* archive, zip_int64_t index, int level) {
  const zip_int32_t method = level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  const zip_uint32_t flags = level < 0 ? 0 : static_cast<zip_uint32_t>(std::min(level, 9));
  return zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, flags) == 0;
}

// Buffer sources refer to entry.data without copying, so entries must outlive zip_close, and
// ZIP_FL_OVERWRITE lets a repeated name replace the earlier entry; a source whose add fails is
// freed here, because libzip does not take it.
bool AddEntries(zip_t* archive, const std::vector<ZipEntry>& entries, int level) {
  for (const ZipEntry& entry : entries) {
    zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
    if (source == nullptr) return false;
    const zip_int64_t index =
        zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return false;
    }
    if (!SetLevel(archive, index, level)) return false;
  }
  return true;
}

// An archive with no entries is its end record alone (libzip writes nothing).
const std::string kEmptyArchive("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);

}  // namespace

// A missing path sets file-not-found; anything that is not a file, an empty file or one libzip
// will not open sets invalid data, and a path that does not convert returns nullptr without
// setting an error here.
std::unique_ptr<ZipReader> ZipReader::Open(std::string_view windows_path) {
  const auto host = ToHostPath(windows_path);
  if (!host) return nullptr;
  std::error_code ec;
  if (!fs::is_regular_file(*host, ec)) {
    SetLastError(fs::exists(*host, ec) ? kErrorInvalidData : kErrorFileNotFound);
    return nullptr;
  }
  if (fs::file_size(*host, ec) == 0) {
    SetLastError(kErrorInvalidData);
    return nullptr;
  }
  auto reader = std::make_unique<LibZipReader>(std::string());
  if (!reader->OpenFile(*host)) {
    SetLastError(kErrorInvalidData);
    return nullptr;
  }
  return reader;
}

std::unique_ptr<ZipReader> ZipReader::OpenPart(std::string_view windows_path, uint64_t offset,
                                               uint64_t length, std::string last_bytes) {
  const auto host = ToHostPath(windows_path);
  if (!host) return nullptr;
  const int fd = open(host->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? kErrorFileNotFound : kErrorAccessDenied);
    return nullptr;
  }
  struct stat st;
  // The part must be non-empty, lie within a regular file, and be at least as long as last_bytes.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || length == 0 || last_bytes.size() > length ||
      offset + length > static_cast<uint64_t>(st.st_size)) {
    close(fd);
    SetLastError(kErrorInvalidData);
    return nullptr;
  }
  // From here part owns fd; if the source cannot be made, deleting part closes it, and after that
  // libzip deletes part through ZIP_SOURCE_FREE.
  auto* part = new PartSource(fd, offset, length, std::move(last_bytes));
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&PartSource::Callback, part, &error);
  zip_error_fini(&error);
  if (source == nullptr) {
    delete part;
    return nullptr;
  }
  auto reader = std::make_unique<LibZipReader>(std::string());
  if (!reader->OpenSource(source)) {
    SetLastError(kErrorInvalidData);
    return nullptr;
  }
  return reader;
}

// Empty bytes give nullptr without setting an error; the reader keeps the bytes for as long as the
// archive lives.
std::unique_ptr<ZipReader> ZipReader::FromBytes(std::string bytes) {
  auto reader = std::make_unique<LibZipReader>(std::move(bytes));
  if (!reader->OpenBytes()) return nullptr;
  return reader;
}

// Builds the archive in a growable memory source and reads it back after zip_close.
std::optional<std::string> ZipArchiveBytes(const std::vector<ZipEntry>& entries, int level) {
  if (entries.empty()) return kEmptyArchive;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (buffer == nullptr) return std::nullopt;
  zip_source_keep(buffer);  // it outlives the archive written into it
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
  if (archive == nullptr) {
    // The kept source holds two references, so both are dropped when the open fails.
    zip_source_free(buffer);
    zip_source_free(buffer);
    return std::nullopt;
  }
  std::optional<std::string> bytes;
  if (!AddEntries(archive, entries, level)) {
    zip_discard(archive);
  } else if (zip_close(archive) != 0) {
    zip_discard(archive);
  } else if (zip_source_open(buffer) == 0) {
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::string data(static_cast<size_t>(std::max<zip_int64_t>(size, 0)), '\0');
    if (size >= 0 && zip_source_read(buffer, data.data(), data.size()) == size)
      bytes = std::move(data);
    zip_source_close(buffer);
  }
  // Drops the reference kept above.
  zip_source_free(buffer);
  return bytes;
}

namespace {

// libzip writes beside the archive and renames it into place when closing.
zip_t* CreateArchive(std::string_view windows_path) {
  const auto host = ToHostPath(windows_path);
  if (!host) return nullptr;
  int error = 0;
  zip_t* archive = zip_open(host->c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  // Any open failure is reported as access denied, whatever libzip's reason.
  if (archive == nullptr) SetLastError(kErrorAccessDenied);
  return archive;
}

// Consumes the archive on every path: it is discarded when ok is false or closing fails, and
// closed otherwise; for an empty archive it is discarded and the end record is written through
// stdio instead.
bool Finish(zip_t* archive, std::string_view windows_path, bool ok, bool empty) {
  if (!ok) {
    zip_discard(archive);
    return false;
  }
  if (empty) {
    // libzip leaves no file for an archive without entries.
    zip_discard(archive);
    const auto host = ToHostPath(windows_path);
    std::FILE* out = host ? std::fopen(host->c_str(), "wb") : nullptr;
    if (out == nullptr) return false;
    const bool written =
        std::fwrite(kEmptyArchive.data(), 1, kEmptyArchive.size(), out) == kEmptyArchive.size();
    return std::fclose(out) == 0 && written;
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return false;
  }
  return true;
}

}  // namespace

bool WriteZipArchive(std::string_view windows_path, const std::vector<ZipEntry>& entries,
                     int level) {
  zip_t* archive = CreateArchive(windows_path);
  if (archive == nullptr) return false;
  // entries stays referenced by the buffer sources until Finish closes the archive, which happens
  // before this returns.
  return Finish(archive, windows_path, AddEntries(archive, entries, level), entries.empty());
}

bool WriteZipFolder(std::string_view folder, std::string_view windows_path, int level,
                    const ZipFolderOptions& options) {
  // A single root with an empty name puts the folder's contents at the top of the archive.
  return WriteZipTrees({{std::string(folder), std::string()}}, windows_path, level, options);
}

namespace {

// Stored name to host path ("" for a folder entry), gathered from the roots.
// Symbolic links are neither followed nor stored, as the tree walks of the
// Files port treat them. Folders end in "/".
bool GatherEntries(const std::vector<ZipRoot>& roots, bool keep_folders,
                   std::map<std::string, std::string>* entries) {
  std::error_code ec;
  // Accepts a new name, or a folder name already present as a folder; a repeated file name, or a
  // file clashing with a folder entry, is refused.
  const auto add = [&](const std::string& name, const std::string& host) {
    const auto [at, fresh] = entries->emplace(name, host);
    return fresh || (host.empty() && at->second.empty());
  };
  for (const ZipRoot& root : roots) {
    const auto host_root = ToHostPath(root.path);
    if (!host_root || !fs::exists(fs::symlink_status(*host_root, ec))) {
      SetLastError(kErrorPathNotFound);
      return false;
    }
    const std::string prefix = root.name.empty() ? std::string() : root.name + "/";
    // For a root named "a/b" the prefix is "a/b/"; this loop adds "a/" and stops before the final
    // slash, and the folder itself is added further down.
    if (keep_folders) {
      for (size_t slash = prefix.find('/'); slash != std::string::npos && slash + 1 < prefix.size();
           slash = prefix.find('/', slash + 1)) {
        add(prefix.substr(0, slash + 1), std::string());
      }
    }
    // A root that is not a directory, including a symbolic link, is stored under its name alone,
    // which must be given and not yet used.
    if (!fs::is_directory(fs::symlink_status(*host_root, ec))) {
      if (root.name.empty() || !add(root.name, *host_root)) {
        SetLastError(kErrorFileExists);
        return false;
      }
      continue;
    }
    if (keep_folders && !prefix.empty()) add(prefix, std::string());
    // The iterator does not descend through linked directories and links themselves are skipped;
    // only folders and regular files become entries.
    for (fs::recursive_directory_iterator it(*host_root, ec), end; !ec && it != end;
         it.increment(ec)) {
      if (it->is_symlink(ec)) continue;
      const std::string name = prefix + fs::relative(it->path(), *host_root, ec).generic_string();
      const bool folder = it->is_directory(ec);
      if ((folder && keep_folders && !add(name + "/", std::string())) ||
          (!folder && it->is_regular_file(ec) && !add(name, it->path().string()))) {
        SetLastError(kErrorFileExists);
        return false;
      }
    }
    // An iteration error fails without setting a last error here.
    if (ec) return false;
  }
  return true;
}

}  // namespace

bool WriteZipTrees(const std::vector<ZipRoot>& roots, std::string_view windows_path, int level,
                   const ZipFolderOptions& options) {
  // The map sorts by stored name, so entries are added and compressed in that order.
  std::map<std::string, std::string> entries;
  if (!GatherEntries(roots, options.keep_folders, &entries)) return false;
  zip_t* archive = CreateArchive(windows_path);
  if (archive == nullptr) return false;
  if (options.cancelled) {
    // libzip polls this during zip_close; true from options.cancelled returns 1 and stops the
    // close, and Finish then discards the archive.
    zip_register_cancel_callback_with_state(
        archive,
        [](zip_t*, void* state) -> int {
          return (*static_cast<const std::function<bool()>*>(state))() ? 1 : 0;
        },
        nullptr, const_cast<std::function<bool()>*>(&options.cancelled));
  }
  // zip_close compresses the entries in order and reports each one's share
  // of the whole; the share tells which entry is under way.
  struct Progress {
    std::vector<const std::string*> names;
    const std::function<void(const std::string&)>* told = nullptr;
    size_t last = SIZE_MAX;
  } progress;
  bool ok = true;
  for (const auto& [name, host] : entries) {
    // names follows the map's order and points at its keys, which stay in place while the map
    // lives.
    progress.names.push_back(&name);
    if (host.empty()) {
      if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
        ok = false;
        break;
      }
      continue;
    }
    // The whole file is read from the host path when zip_close writes the archive.
    zip_source_t* source = zip_source_file(archive, host.c_str(), 0, -1);
    const zip_int64_t index =
        source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
               : -1;
    if (index < 0) {
      if (source) zip_source_free(source);
      ok = false;
      break;
    }
    if (!SetLevel(archive, index, level)) {
      ok = false;
      break;
    }
  }
  if (ok && options.compressing && !entries.empty()) {
    progress.told = &options.compressing;
    zip_register_progress_callback_with_state(
        archive, 0.0,
        [](zip_t*, double done, void* state) {
          auto* p = static_cast<Progress*>(state);
          // With four entries, done of 0.6 gives index 2, and 1.0 would give 4, which is clamped
          // to 3.
          const size_t index =
              std::min(p->names.size() - 1,
                       static_cast<size_t>(done * static_cast<double>(p->names.size())));
          // Each entry is reported once, and folder entries are passed over.
          if (index == p->last) return;
          p->last = index;
          if (!p->names[index]->ends_with('/')) (*p->told)(*p->names[index]);
        },
        nullptr, &progress);
  }
  return Finish(archive, windows_path, ok, entries.empty());
}

}  // namespace kst::platform
