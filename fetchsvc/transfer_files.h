// The files of one transfer: the stream file that grows while the body arrives (others may
// read it meanwhile) and its placement into the save folder at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fetchsvc/transfer_request.h"
#include "foundation/result_code.h"

/// True for a name that stays inside its folder: not empty, no slash, backslash or colon, not
/// "." or "..".
[[nodiscard]] bool IsPlainFileName(std::string_view name);

struct TransferPaths {
  std::string stream_file;  // <stream folder>/<saveAs>
  std::string final_file;   // <save folder>/<saveAs>
  std::string temp_file;    // <save folder>/~<saveAs>, for a copy across file systems
};

[[nodiscard]] TransferPaths MakeTransferPaths(const TransferFolders& folders,
                                              std::string_view save_as);

/// The stream file, open for writing. Closed when the object goes.
class StreamFile {
 public:
  StreamFile() = default;
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;
  ~StreamFile();

  /// Deletes `path`, then creates it afresh without following a link there (mode 0644, so
  /// others may read it while it grows; on Windows shared for reading and deleting).
  /// Failure: 0x10000 + errno (the system error on Windows).
  [[nodiscard]] ResultCode Create(const std::string& path);
  /// Writes all of `bytes`. Failure: 0x10000 + errno.
  [[nodiscard]] ResultCode Write(std::string_view bytes);
  [[nodiscard]] bool is_open() const { return handle_ != -1; }
  void Close();

 private:
  std::intptr_t handle_ = -1;  // a descriptor, or a Windows HANDLE (invalid: -1 as well)
};

/// Moves the finished stream file to the final name. Same folder: it stays. Same file
/// system: one rename (an older final file is replaced at once). Different file systems:
/// copy to a fresh "~" name (a link found there is removed, never written through), rename
/// that to the final name, delete the stream file, so the final name appears only with the
/// whole file. Failure: 0x10000 + errno; the stream file then stays where it is and no
/// temporary file is left.
[[nodiscard]] ResultCode PlaceFinishedFile(const TransferFolders& folders,
                                           const TransferPaths& paths);
