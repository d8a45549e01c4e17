#pragma once
// The SQL that creates the database file's six tables and their indexes (database/setup/schema.sql,
// compiled in).

#include <string_view>

std::string_view GetDatabaseSchema();
