#pragma once
// Seam: the SQL layer's prepared statement, as far as the paged-table code's record counter
// reads it (the columns of the current row). The SQL layer adds preparing, binding and stepping.
#include <Platform/Types.h>

struct sqlite3_stmt;

namespace pz {

class SQLStatement {
public:
    enum PColumnTypes { eColumnInt64 = 2 };
    // One destination of GetData_: where the column goes and as what.
    struct PColumn {
        void* m_pData;
        int m_nType;
    };

    explicit SQLStatement(sqlite3_stmt* statement = nullptr) : m_pStatement(statement) {}

    // Reads columns 0 .. count-1 of the current row; NULL columns leave their destination
    // unchanged. False without a statement or for a type it cannot store.
    bool GetData_(PColumn* columns, unsigned count) const;

    sqlite3_stmt* m_pStatement; // not owned
};

} // namespace pz
