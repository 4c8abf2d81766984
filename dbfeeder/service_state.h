// The state the command thread and the import thread share, all of it under the
// database lock: a file is applied whole before the connection can be closed or replaced.
#pragma once

#include <string>

#include "dbfeeder/database.h"
#include "dbfeeder/db_mutex.h"

struct ServiceState {
  DbMutex mutex;
  Database db DB_GUARDED_BY(mutex);
  std::string folder DB_GUARDED_BY(mutex);        // scanned for table files
  std::string error_folder DB_GUARDED_BY(mutex);  // where failed files are moved
};
