// The state the command thread and the import thread share, all of it under the
// database lock: a file is applied whole before the connection can be closed or replaced.
#pragma once

#include <string>

#include "dbfeeder/database.h"
#include "foundation/thread_annotations.h"

namespace dbfeeder {

struct ServiceState {
  Mutex mutex;  // the database lock: the connection and both folders
  Database db POS_GUARDED_BY(mutex);
  std::string folder POS_GUARDED_BY(mutex);        // scanned for table files
  std::string error_folder POS_GUARDED_BY(mutex);  // where failed files are moved
};

}  // namespace dbfeeder
