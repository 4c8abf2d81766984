/*
 * Compares the built SQL with the exact expected texts, so a change in spacing, quoting or
 * parameter numbers fails here without a database being opened.
 */
#include "dbfeeder/table_sql.h"

#include <gtest/gtest.h>

namespace {

// The row holds views, so the names must outlive it, as string literals do.
TableRow Columns(std::initializer_list<std::string_view> names) {
  TableRow row;
  for (std::string_view name : names) row.fields[row.count++] = name;
  return row;
}

TEST(TableSqlTest, NamesAreQuotedIdentifiers) {
  EXPECT_EQ(QuoteIdentifier("items"), "\"items\"");
  EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
  // The inner quote is doubled, so the rest of the text stays inside the identifier and does not
  // start a new statement.
  EXPECT_EQ(QuoteIdentifier("x\"; DROP TABLE t; --"), "\"x\"\"; DROP TABLE t; --\"");
}

TEST(TableSqlTest, MaxQueryCountsServerRowsOnlyWithAGroup) {
  EXPECT_EQ(MaxIdQuery({"items", "id", "", ""}), "SELECT max(\"items\".\"id\") FROM \"items\"");
  EXPECT_EQ(MaxIdQuery({"docs", "id", "doc", "origin"}),
            "SELECT max(\"docs\".\"id\") FROM \"docs\" WHERE \"origin\" = 'server'");
}

TEST(TableSqlTest, RowStatementsBindFieldsByPosition) {
  TableHeader header{"items", "id", "", ""};
  TableRow columns = Columns({"name", "id", "price"});
  EXPECT_EQ(InsertStatement(header, columns),
            "INSERT INTO \"items\" (\"name\",\"id\",\"price\") VALUES (?1,?2,?3)");
  // The id is field 1, so it is bound as ?2, and price keeps ?3 although the SET list has two
  // entries.
  EXPECT_EQ(UpdateStatement(header, columns, 1),
            "UPDATE \"items\" SET \"name\"=?1,\"price\"=?3 WHERE \"id\"=?2");
}

TEST(TableSqlTest, GroupDeleteComparesWithTheTableColumnsOnTheLeft) {
  EXPECT_EQ(DeleteReplacedGroupRows({"docs", "id", "doc", "origin"}),
            "DELETE FROM \"docs\" WHERE EXISTS (SELECT 1 FROM temp.\"dbfeeder_file_groups\" AS "
            "dbfeeder_file_row WHERE \"docs\".\"doc\" = dbfeeder_file_row.g AND \"docs\".\"id\" "
            "<> dbfeeder_file_row.i)");
}

}  // namespace
