// A paged table file from outside bytes (a damaged database on disk): open the database read
// only, then each of its tables, check the structure, look keys up and iterate every record.
#include "Platform/Containers/DbTestUtil.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace pz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A fixed view, as a read-only file would be: seeking past its end must not grow it.
    std::vector<uint8_t> bytes(data, data + size);
    bytes.reserve(size + 1);
    BinMem* mem = new BinMem(bytes.data(), static_cast<unsigned long>(size), false);
    dbdatabase<int> db;
    db.attach(mem, dbdatabase<int>::eNeverFlushed, true, u"", 0);
    if (!db._open(true, 0))
        return 0;
    const std::size_t tables = db.table_count() < 8 ? db.table_count() : 8;
    for (std::size_t i = 0; i < tables; ++i) {
        qortest::DbTestTable t;
        if (!t.open(db, db.table_at(i).name, 0, false, false))
            continue;
        t.check_structure();
        for (int key : {0, 1, 7, -1, 1000})
            t.Records(key);
        t.All();
        t.close();
    }
    db.close(false);
    return 0;
}
