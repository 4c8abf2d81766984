// Statement texts for applying a table file. Table and column names from the file are
// double-quoted identifiers (an inner double quote doubled); values never enter the text:
// they are bound as text parameters, ?n standing for field n of the row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dbfeeder/table_file.h"

/// The four header fields of a table file.
struct TableHeader {
  std::string table;
  std::string id_column;
  std::string group_column;   // empty: no group replacement
  std::string origin_column;  // used only with a group column

  bool has_group() const { return !group_column.empty(); }
};

inline constexpr std::string_view kServerOrigin = "server";

[[nodiscard]] std::string QuoteIdentifier(std::string_view name);

/// The largest id of the table (among the server's rows when a group column is given).
[[nodiscard]] std::string MaxIdQuery(const TableHeader& header);

/// INSERT naming the columns of `columns` in order, field n bound to ?n.
[[nodiscard]] std::string InsertStatement(const TableHeader& header, const TableRow& columns);

/// UPDATE setting every column but the id column, for the rows whose id equals ?id.
[[nodiscard]] std::string UpdateStatement(const TableHeader& header, const TableRow& columns,
                                          std::size_t id_index);

// Group replacement in one pass over the table: the file's (group, id) pairs are gathered
// in a temporary table whose columns take the affinities of the table's group and id
// columns, then one DELETE removes every row of a file group whose id differs from any
// id the file gives that group. That leaves the same rows as deleting, row by row, "the
// rows of this row's group with another id" (values compare exactly as bound literals do).
[[nodiscard]] std::string DropFileGroups();
[[nodiscard]] std::string CreateFileGroups(const TableHeader& header);
[[nodiscard]] std::string InsertFileGroup();  // ?1 group value, ?2 id value
[[nodiscard]] std::string IndexFileGroups();
[[nodiscard]] std::string DeleteReplacedGroupRows(const TableHeader& header);
