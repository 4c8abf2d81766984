/*
 * Builds the SQL texts of an import from the header and column names, without touching a database.
 * Parameter numbers follow field positions, so a caller can bind a row the same way for INSERT and
 * UPDATE. The file group texts belong in a fixed order: drop, create, insert the pairs, index,
 * delete, drop.
 */
#include "dbfeeder/table_sql.h"

namespace {

// The temp schema keeps the table private to the connection and apart from a table of the same
// name in the database.
constexpr std::string_view kFileGroups = "temp.\"dbfeeder_file_groups\"";
constexpr std::string_view kFileGroupsIndex = "temp.\"dbfeeder_file_groups_g\"";

void AppendParameter(std::string& sql, std::size_t field) {
  sql += '?';
  sql += std::to_string(field + 1);
}

}  // namespace

std::string QuoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string MaxIdQuery(const TableHeader& header) {
  const std::string table = QuoteIdentifier(header.table);
  // SQLite can take a lone double-quoted name that matches no column as a string. With the table
  // name in front, a missing id column is an error instead.
  std::string sql =
      "SELECT max(" + table + "." + QuoteIdentifier(header.id_column) + ") FROM " + table;
  if (header.has_group()) {
    sql += " WHERE " + QuoteIdentifier(header.origin_column) + " = '";
    sql += kServerOrigin;
    sql += "'";
  }
  return sql;
}

std::string InsertStatement(const TableHeader& header, const TableRow& columns) {
  std::string sql = "INSERT INTO " + QuoteIdentifier(header.table) + " (";
  for (std::size_t i = 0; i < columns.count; ++i) {
    if (i > 0) sql += ',';
    sql += QuoteIdentifier(columns[i]);
  }
  sql += ") VALUES (";
  for (std::size_t i = 0; i < columns.count; ++i) {
    if (i > 0) sql += ',';
    AppendParameter(sql, i);
  }
  sql += ')';
  return sql;
}

// Skipping the id column leaves a gap in the numbers: for name, id, price the SET list uses ?1 and
// ?3, and WHERE uses ?2. There must be a column besides the id, or the SET list would be empty.
std::string UpdateStatement(const TableHeader& header, const TableRow& columns,
                            std::size_t id_index) {
  std::string sql = "UPDATE " + QuoteIdentifier(header.table) + " SET ";
  bool first = true;
  for (std::size_t i = 0; i < columns.count; ++i) {
    if (columns[i] == header.id_column) continue;
    if (!first) sql += ',';
    first = false;
    sql += QuoteIdentifier(columns[i]) + "=";
    AppendParameter(sql, i);
  }
  sql += " WHERE " + QuoteIdentifier(header.id_column) + "=";
  AppendParameter(sql, id_index);
  return sql;
}

std::string DropFileGroups() { return "DROP TABLE IF EXISTS " + std::string(kFileGroups); }

// WHERE 0 selects no rows, so the table starts empty.
std::string CreateFileGroups(const TableHeader& header) {
  // CREATE TABLE ... AS gives each column the affinity of the column it selects.
  return "CREATE TABLE " + std::string(kFileGroups) + " AS SELECT " +
         QuoteIdentifier(header.group_column) + " AS g, " + QuoteIdentifier(header.id_column) +
         " AS i FROM " + QuoteIdentifier(header.table) + " WHERE 0";
}

std::string InsertFileGroup() {
  return "INSERT INTO " + std::string(kFileGroups) + " (g, i) VALUES (?1, ?2)";
}

// In CREATE INDEX the schema goes before the index name, and the table name must stand without
// one.
std::string IndexFileGroups() {
  return "CREATE INDEX " + std::string(kFileGroupsIndex) + " ON \"dbfeeder_file_groups\" (g)";
}

// If the file gives group A only id 5, A's other rows go and row 5 stays. If it gives ids 5 and 6,
// both go too, since each differs from the other; the applying pass then inserts them again.
std::string DeleteReplacedGroupRows(const TableHeader& header) {
  // The table's columns stand on the left, so their collations decide as they do in
  // "group = value AND id <> value".
  const std::string table = QuoteIdentifier(header.table);
  return "DELETE FROM " + table + " WHERE EXISTS (SELECT 1 FROM " + std::string(kFileGroups) +
         " AS dbfeeder_file_row WHERE " + table + "." + QuoteIdentifier(header.group_column) +
         " = dbfeeder_file_row.g AND " + table + "." + QuoteIdentifier(header.id_column) +
         " <> dbfeeder_file_row.i)";
}
