#pragma once
// A sum over every column of the current row of a statement, so that the peer reads (and cannot
// skip) each value: texts as UTF-16, as our records hand them out.
#include <sqlite3.h>

#include <cstdint>

namespace qorbench {

inline uint64_t SqliteRowSum(sqlite3_stmt* s)
{
    uint64_t sum = 0;
    const int columns = sqlite3_column_count(s);
    for (int c = 0; c < columns; ++c) {
        const int type = sqlite3_column_type(s, c);
        if (type == SQLITE_TEXT)
            sum += uint64_t(sqlite3_column_bytes16(s, c)) + uintptr_t(sqlite3_column_text16(s, c)) % 2;
        else if (type == SQLITE_BLOB)
            sum += uint64_t(sqlite3_column_bytes(s, c)) + uintptr_t(sqlite3_column_blob(s, c)) % 2;
        else
            sum += uint64_t(sqlite3_column_int64(s, c));
    }
    return sum;
}

} // namespace qorbench
