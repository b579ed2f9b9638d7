#pragma once

namespace zarvel {
struct Schema;
}

namespace zarvel::db {

class Database;

// Every table and column that the settings name, checked against the tables the database has,
// before anything is built from them.
// A name it lacks fails naming the setting and what the table does have: a wrong name would
// otherwise fail at the first query that uses it, or worse, be read as something else.
void checkSchemaAgainstDatabase(const Database& db, const Schema& schema);

}  // namespace zarvel::db
