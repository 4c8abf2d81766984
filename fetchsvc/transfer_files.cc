#include "fetchsvc/transfer_files.h"

// A backslash or a colon would lead out of the folder on Windows (a separator, a drive or
// a stream name), so no build takes them: both builds place the same files.
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

TransferPaths MakeTransferPaths(const TransferFolders& folders, std::string_view save_as) {
  TransferPaths paths;
  paths.stream_file = folders.stream + "/" + std::string(save_as);
  paths.final_file = folders.save + "/" + std::string(save_as);
  paths.temp_file = folders.save + "/~" + std::string(save_as);
  return paths;
}
