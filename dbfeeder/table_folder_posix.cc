/*
 * Lists a folder with readdir and passes on the regular files, identified by device and inode
 * number.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "dbfeeder/table_folder.h"

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::string PathInFolder(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

void ForEachPlainFile(const std::string& folder,
                      const std::function<bool(const std::string& name, FileIdentity)>& visit) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return;
  while (dirent* entry = readdir(dir.get())) {
    struct stat info;
    // The flag 0 follows symbolic links, so a link to a regular file counts as plain and gets its
    // target's identity. An entry that vanished since readdir fails here and is passed over.
    if (fstatat(dirfd(dir.get()), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    const FileIdentity identity{static_cast<std::uint64_t>(info.st_dev),
                                static_cast<std::uint64_t>(info.st_ino)};
    if (!visit(entry->d_name, identity)) return;
  }
}

std::tm LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}
