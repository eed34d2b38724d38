#pragma once

#include "server/storage/SqlConnection.h"

#include <string>
#include <vector>

namespace server {

// The schema's history: migration N (1-based) is the statements at index N-1. Never edit a published
// migration; add the next one. Both databases run the same list.
class Migrations {
public:
    static std::vector<std::vector<std::string>> list(SqlDialect dialect);

    // Applies what the database lacks, in one transaction, and records each step in schema_version.
    // Safe when several servers start at once. Throws StorageError, also when the database was made by
    // a newer server than this one.
    static void apply(SqlConnection& connection, SqlDialect dialect);
};

}  // namespace server
