// The landmark storage over its store file: the file's life cycle, the row readers, the landmark
// and category writes and reads, and the bulk and fast-query modes.
#include "LandmarkStorage.h"
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <QTreeTools/QTreeDef.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

// Keeps landmarks and categories as rows of the SQLite tables LMK and CTG, with a HEAD table for
// the store's own fields and a valid flag. Create or Open sets up the tables, then Init prepares
// the statements that later reads and writes reuse. Rows come back through the CLmkRecord
// callbacks, which fill the object that the calling method put into the one shared record just
// before executing. Writes also keep the row counts, the cached tiles and the browse sessions'
// dirty marks in step with the file. Bulk updates, recreation, category deletion and series of
// reads share a single transaction object.
#define LMK_STORAGE_LOG() pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")

namespace {

// LMK columns by position.
enum : int { kLmkId = 0, kLmkTile, kLmkName, kLmkDesc, kLmkCoord, kLmkIcon, kLmkCateg, kLmkUpd, kLmkBody };
// CTG columns by position.
enum : int { kCtgId = 0, kCtgName, kCtgBody };

// 2015-01-01 00:00:00 UTC in microseconds since 1970.
constexpr int64 kIdEpochMicros = 1420070400LL * 1000000LL;
constexpr int64 kMicrosPerIdTick = 100000; // a tenth of a second

// Engine units per degree, degrees to radians and the mean earth radius of qor_distance.
constexpr double kUnitsPerDegree = 3200000.0;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kEarthRadius = 6370693.485653059;

using TDistance = pz::function<double, long, long, long>;
using TInArea = pz::function<bool, int, int, int, int, const long&>;

// The low 32 bits are x and the high 32 bits are y, each read back as signed. 0x00000002FFFFFFFF
// gives x = -1, y = 2. Working on the unsigned value keeps a negative y from disturbing the shift.
pz::Vec2<int> UnpackPoint(int64 packed)
{
    const uint64 v = static_cast<uint64>(packed);
    return pz::Vec2<int>(static_cast<int32>(static_cast<uint32>(v)), static_cast<int32>(static_cast<uint32>(v >> 32)));
}

// Great-circle distance by the spherical law of cosines, in the unit of kEarthRadius. The first
// two arguments are latitude then longitude, while the packed point holds longitude in x and
// latitude in y. Two points one degree of latitude apart (3200000 units) give about 111189.6.
double Distance(long latitude, long longitude, long packed)
{
    const pz::Vec2<int> p = UnpackPoint(packed);
    // Equal points give an exact 0 here; through sin, cos and acos rounding could leave a small
    // non-zero distance.
    if (p.x == longitude && p.y == latitude)
        return 0.0;
    const double phi1 = static_cast<double>(latitude) / kUnitsPerDegree * kRadiansPerDegree;
    const double phi2 = static_cast<double>(p.y) / kUnitsPerDegree * kRadiansPerDegree;
    const double dLambda =
        (static_cast<double>(longitude) / kUnitsPerDegree - static_cast<double>(p.x) / kUnitsPerDegree) * kRadiansPerDegree;
    double c = std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(dLambda);
    // Rounding takes the sum of two near points past 1, where acos gives NaN: a NULL in SQLite.
    if (c > 1.0)
        c = 1.0;
    else if (c < -1.0)
        c = -1.0;
    return kEarthRadius * std::acos(c);
}

// The rectangle is half open: its left and top edges belong to it, its right and bottom edges do
// not, so a point on a border shared by two neighbours matches just one. top is the smaller y.
// With left = 0 and right = 10, x = 0 is inside and x = 10 outside; a rectangle with left equal to
// right holds nothing.
bool InArea(int left, int right, int top, int bottom, const long& packed)
{
    const pz::Vec2<int> p = UnpackPoint(packed);
    return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
}

// The text as UTF-8 into out; an empty text gives "" rather than NULL in the file.
void ToUtf8(const char16_t* text, pz::StringA& out)
{
    if (!out.SetString(text ? text : u""))
        out.Empty();
}

// The same for an engine text. ASCII, what most names and descriptions are, narrows unit by
// unit without the converter's per-character encoding (and without measuring the text first),
// straight into out: the record's texts keep their room from one write to the next.
void ToUtf8(const qorImpl::CString& text, pz::StringA& out)
{
    constexpr uint32 kAsciiRoom = 256;
    const char16_t* units = text.GetData();
    if (units && out.SetMaxSize(kAsciiRoom)) {
        char* ascii = out.GetPtr();
        uint32 n = 0;
        // The copy stops at the terminator, at the first unit from 0x80 up, or when the room is
        // full. "Café" stops at n = 3 on a non-zero unit, so the whole text goes through the
        // converter below, which starts again from the first unit.
        while (n < kAsciiRoom && units[n] != 0 && units[n] < 0x80) {
            ascii[n] = static_cast<char>(units[n]);
            ++n;
        }
        // Within the text's units: those before were all non-zero.
        if (units[n] == 0) {
            if (n == 0 || !out.SetLength(n))
                out.Empty();
            return;
        }
    }
    ToUtf8(units, out);
}

// A bound text that is never NULL.
const char* Text(const pz::StringA& s)
{
    const char* p = s.GetPtr();
    return p ? p : "";
}

// A landmark about to be stored is read through most of its lines and both its texts. One not
// touched lately (each one of a bulk import) would stall on every line in turn: they are asked
// for at once, so that the loads overlap. A hint only; nothing is read here.
void PrefetchForWrite(const qorImpl::CLandmark& landmark)
{
    // The stride only decides which addresses are hinted; a different cache line size changes the
    // timing and not the result.
    constexpr size_t kLine = 64;
    const char* bytes = reinterpret_cast<const char*>(&landmark);
    for (size_t at = 0; at < sizeof(landmark); at += kLine)
        __builtin_prefetch(bytes + at);
    // A prefetch of an invalid address does not fault, so a null text pointer needs no test here.
    __builtin_prefetch(landmark.GetName().GetData());
    __builtin_prefetch(landmark.GetDescription().GetData());
}

// Size and position both go back to zero because the record's one body stream serves row after
// row: bytes left from a longer body must not follow a shorter one.
void EmptyStream(pz::Stream& stream)
{
    stream.SetSize(0);
    stream.SeekStart();
}

// A category's interface id from its CTG row id and back, wrapping as 32-bit values do: ids from a
// file or a caller may lie anywhere.
int32 CategoryId(int64 row) { return static_cast<int32>(static_cast<uint32>(row) + 10000u); }
// Row 1 is id 10001, and id 10001 is row 1 again. An id below the base wraps instead of failing:
// 9999 becomes row -1. Callers that must refuse such ids test the range first.
int32 CategoryRow(uint32 id) { return static_cast<int32>(id - 10000u); }

// The code sits in the low half and the tile in the high half. The code passes through 32 unsigned
// bits so that a negative one does not spread its sign over the tile: Pair(-11, 0) is
// 0x00000000FFFFFFF5.
uint64 Pair(int code, uint32 tile) { return (static_cast<uint64>(tile) << 32) | static_cast<uint32>(code); }

// The icon a stored id stands for; null for none.
qor::IIcon* StoredIcon(int32 id) { return id == -1 ? nullptr : qorImpl::SDK::CreateIconFromIconUid(static_cast<uint32>(id), false); }

// Only membership survives, not the order of the list. The callers therefore bind their values by
// ascending column position, with the value for the key column last.
pz::SQLTable::PColSet Columns(std::initializer_list<int> columns)
{
    pz::SQLTable::PColSet set;
    for (int c : columns)
        set.set(static_cast<std::size_t>(c));
    return set;
}

// ReadHeader takes these columns by position from a SELECT *, and Create inserts its five values
// in the same order, so a change here has to be made in all three places.
pz::deque<pz::SQLCol> HeadColumns()
{
    pz::deque<pz::SQLCol> c;
    c.push_back(pz::SQLCol("name", pz::eSQLText));
    c.push_back(pz::SQLCol("qt", pz::eSQLInteger));
    c.push_back(pz::SQLCol("uid", pz::eSQLInteger));
    c.push_back(pz::SQLCol("access", pz::eSQLInteger));
    c.push_back(pz::SQLCol("valid", pz::eSQLInteger));
    return c;
}

// The order must match the kLmk positions, the column arrays of both full-row readers and the
// values bound by the inserts. tile carries an index because the tile statements select by it.
pz::deque<pz::SQLCol> LmkColumns()
{
    pz::deque<pz::SQLCol> c;
    c.push_back(pz::SQLCol("id", pz::eSQLInteger, pz::SQLCol::eIdxPrimaryKey));
    c.push_back(pz::SQLCol("tile", pz::eSQLInteger, pz::SQLCol::eIdxIndex));
    c.push_back(pz::SQLCol::Nullable("name", pz::eSQLText));
    c.push_back(pz::SQLCol::Nullable("desc", pz::eSQLText));
    c.push_back(pz::SQLCol("coord", pz::eSQLWgsPtInt));
    c.push_back(pz::SQLCol::Nullable("icon", pz::eSQLInteger));
    c.push_back(pz::SQLCol::Nullable("categ", pz::eSQLInteger));
    c.push_back(pz::SQLCol("upd", pz::eSQLTimeInt));
    c.push_back(pz::SQLCol("body", pz::eSQLBlob));
    return c;
}

// The unique name is what lets AddCategory tell a duplicate name from other failures. ReadCateg
// reads the three columns in this order.
pz::deque<pz::SQLCol> CtgColumns()
{
    pz::deque<pz::SQLCol> c;
    c.push_back(pz::SQLCol("id", pz::eSQLInteger, pz::SQLCol::eIdxPrimaryKey));
    c.push_back(pz::SQLCol("name", pz::eSQLText, pz::SQLCol::eIdxUnique));
    c.push_back(pz::SQLCol("body", pz::eSQLBlob));
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Row readers

pz::SQLStatement::TRowCallback CLandmarkStorage::CLmkRecord::Reader(bool (CLmkRecord::*reader)(pz::SQLStatement&))
{
    // The callback keeps a plain pointer to the record, so it must not be run after the record is
    // gone. Clear drops the two stored callbacks together with the record for that reason.
    return pz::SQLStatement::TRowCallback([this, reader](pz::SQLStatement& st) { return (this->*reader)(st); });
}

// The columns go into locals and the header is written only when all five were read, so a failed
// row leaves it unchanged. m_bFound takes the valid flag and not the mere presence of a row: a
// HEAD row with valid 0 and a missing row look the same to Open, which refuses both.
bool CLandmarkStorage::CLmkRecord::ReadHeader(pz::SQLStatement& st)
{
    int32 level = m_pHeader->m_nStorageTileLevel, uid = m_pHeader->m_nUid, access = m_pHeader->m_nAccess, valid = 0;
    m_NameText.Empty();
    pz::SQLStatement::PColumn columns[] = {m_NameText, level, uid, access, valid};
    if (!st.GetData_(columns, 5))
        return false;
    m_pHeader->m_Name.Assign(Text(m_NameText), -1);
    m_pHeader->m_nStorageTileLevel = level;
    m_pHeader->m_nUid = uid;
    m_pHeader->m_nAccess = access;
    m_bFound = valid != 0;
    return true;
}

// Runs only if a row matches, so the caller clears m_bFound beforehand. The id is left in
// m_nNumber, which is how ExistName gets its result; with several matching rows the last one read
// stays.
bool CLandmarkStorage::CLmkRecord::CheckExist(pz::SQLStatement& st)
{
    int32 value = static_cast<int32>(m_nNumber);
    pz::SQLStatement::PColumn column(value);
    if (!st.GetData_(&column, 1))
        return false;
    m_nNumber = static_cast<uint32>(value);
    m_bFound = true;
    return true;
}

// Adds nothing up: the single COUNT(*) value replaces m_nCount, which callers set to zero before
// executing.
bool CLandmarkStorage::CLmkRecord::ReadCount(pz::SQLStatement& st)
{
    pz::SQLStatement::PColumn column(m_nCount);
    return st.GetData_(&column, 1);
}

// Takes the column order of the tile search statement: id, coord, name, desc. One m_SearchData is
// refilled for each row, so its values last only until the next row is read.
bool CLandmarkStorage::CLmkRecord::ReadSearchLmk(pz::SQLStatement& st)
{
    m_NameText.Empty();
    m_DescText.Empty();
    pz::SQLStatement::PColumn columns[] = {m_SearchData.m_nId, m_SearchData.m_Position, m_NameText, m_DescText};
    if (!st.GetData_(columns, 4))
        return false;
    m_SearchData.m_Name.SetString(Text(m_NameText));
    m_SearchData.m_Description.SetString(Text(m_DescText));
    if (m_SearchCallback)
        m_SearchCallback(m_SearchData);
    return true;
}

bool CLandmarkStorage::CLmkRecord::ReadPartialLmk(pz::SQLStatement& st)
{
    m_pTileList->push_back(TLmkBaseData());
    // This container reports a failed allocation through a flag on its allocator. Without the test
    // back() would not be the new entry, and without clearing the flag a later check on the same
    // list would still see the old failure.
    if (m_pTileList->is_alloc_failed()) {
        m_pTileList->get_allocator().set_alloc_failed(false);
        return false;
    }
    TLmkBaseData& entry = m_pTileList->back();
    // -1 means no icon, which StoredIcon turns into a null pointer.
    int32 iconId = -1;
    m_NameText.Empty();
    pz::SQLStatement::PColumn columns[] = {entry.m_nId, m_NameText, entry.m_Position, iconId, entry.m_nCategory};
    if (!st.GetData_(columns, 5))
        return false;
    entry.m_Name.SetString(Text(m_NameText));
    entry.m_Icon.SetIcon(StoredIcon(iconId));
    return true;
}

// Fills the landmark set in m_pLandmark from a SELECT * row. The landmark itself has no place for
// the category, so that goes to m_nCategory, from where GetLandmark hands it on. m_bFound is set
// last, once the body has been parsed too.
bool CLandmarkStorage::CLmkRecord::ReadFullLmk(pz::SQLStatement& st)
{
    qorImpl::CLandmark& landmark = *m_pLandmark;
    landmark.Reset();
    EmptyStream(m_Body);
    m_NameText.Empty();
    m_DescText.Empty();
    m_nCategory = -1;
    pz::Vec2<int> position(0, 0);
    int32 iconId = -1;
    pz::Time time;
    // The empty column stands for tile and keeps the later ones at their positions. The tile is
    // not needed on reading, as PrepareWrite derives it from the position at each write.
    pz::SQLStatement::PColumn columns[] = {landmark.m_nLandmarkId, pz::SQLStatement::PColumn(), m_NameText, m_DescText,
                                           position, iconId, m_nCategory, time, m_Body};
    if (!st.GetData_(columns, 9))
        return false;
    landmark.SetName(qorImpl::CString(pz::StringW(Text(m_NameText))));
    landmark.SetDescription(qorImpl::CString(pz::StringW(Text(m_DescText))));
    landmark.SetPosition(position);
    landmark.SetTimeStamp(qorImpl::CTime(time));
    // Three cases: -1 gives an empty icon, a known id gives its icon, and an id for which no icon
    // can be made is kept as text in the extra info. A stored 70000 without an icon adds
    // "__invalid_icon_id:70000". The prefix is 18 characters and the number at most 10, so 40
    // bytes are enough.
    if (iconId == -1) {
        landmark.SetIcon(icon::CIconContainer());
    } else if (qor::IIcon* made = StoredIcon(iconId)) {
        landmark.SetIcon(icon::CIconContainer(made));
    } else if (qorImpl::CString* extra = static_cast<qorImpl::CString*>(landmark.GetExtraInfo().AddItem(-1))) {
        char text[40];
        std::snprintf(text, sizeof text, "__invalid_icon_id:%u", static_cast<uint32>(iconId));
        extra->Assign(text, -1);
    }
    // ReadBody starts from the current position, so the stream is taken back to its first byte
    // after being filled.
    m_Body.SeekStart();
    if (!landmark.ReadBody(m_Body))
        return false;
    m_bFound = true;
    return true;
}

bool CLandmarkStorage::CLmkRecord::ReadAllLmks(pz::SQLStatement& st)
{
    qorImpl::CLandmark* landmark = static_cast<qorImpl::CLandmark*>(m_pLandmarkList->AddItem(-1));
    if (!landmark)
        return false;
    // ReadFullLmk writes to m_pLandmark, so the record is pointed at the new list item before each
    // row.
    m_pLandmark = landmark;
    if (!ReadFullLmk(st))
        return false;
    // Set after the read, because ReadFullLmk resets the landmark first. The caller has put the
    // store's id into m_nNumber.
    landmark->m_nLandmarkStoreId = static_cast<int>(m_nNumber);
    return true;
}

// Needs m_pCategory and, in m_nNumber, the store's id, both set by the caller before executing.
bool CLandmarkStorage::CLmkRecord::ReadCateg(pz::SQLStatement& st)
{
    EmptyStream(m_Body);
    m_NameText.Empty();
    qorImpl::CLandmarkCategory& category = *m_pCategory;
    pz::SQLStatement::PColumn columns[] = {category.m_nId, m_NameText, m_Body};
    if (!st.GetData_(columns, 3))
        return false;
    // The column was read straight into the category as a row id and is converted in place: row 3
    // becomes 10003.
    category.m_nId = CategoryId(category.m_nId);
    category.SetName(qorImpl::CString(pz::StringW(Text(m_NameText))));
    category.m_nLandmarkStoreId = static_cast<int>(m_nNumber);
    m_Body.SeekStart();
    if (!category.ReadBody(m_Body))
        return false;
    m_bFound = true;
    return true;
}

// Appends a category to the list for each row and lets ReadCateg fill it, so m_pCategory ends up
// at the last item added.
bool CLandmarkStorage::CLmkRecord::ReadAllCategs(pz::SQLStatement& st)
{
    qorImpl::CLandmarkCategory* category = static_cast<qorImpl::CLandmarkCategory*>(m_pCategoryList->AddItem(-1));
    if (!category)
        return false;
    m_pCategory = category;
    return ReadCateg(st);
}

// The same row layout read without the shared record, using its own texts and the caller's stream,
// so it does not disturb what the record holds. It skips the category, and an icon id for which no
// icon can be made simply gives a null icon.
bool CLandmarkStorage::ReadFullLmk(pz::SQLStatement& st, qorImpl::CLandmark& landmark, pz::Stream& stream)
{
    landmark.Reset();
    EmptyStream(stream);
    pz::StringA name, desc;
    pz::Vec2<int> position(0, 0);
    int32 iconId = -1;
    pz::Time time;
    pz::SQLStatement::PColumn columns[] = {landmark.m_nLandmarkId, pz::SQLStatement::PColumn(), name, desc, position,
                                           iconId, pz::SQLStatement::PColumn(), time};
    if (!st.GetData_(columns, 8))
        return false;
    // The caller's stream need not be a memory stream: the blob is written to it here.
    if (sqlite3_stmt* handle = st.GetHandle()) {
        const void* blob = sqlite3_column_blob(handle, kLmkBody);
        const long n = sqlite3_column_bytes(handle, kLmkBody);
        // SQLite returns a null pointer for a zero-length blob, so null counts as a failure only
        // when the length is above zero. A short write fails the row as well.
        if (n > 0 && (!blob || stream.Write(blob, static_cast<unsigned long>(n)) != static_cast<unsigned long>(n)))
            return false;
    }
    landmark.SetName(qorImpl::CString(pz::StringW(Text(name))));
    landmark.SetDescription(qorImpl::CString(pz::StringW(Text(desc))));
    landmark.SetPosition(position);
    landmark.SetTimeStamp(qorImpl::CTime(time));
    landmark.SetIcon(icon::CIconContainer(StoredIcon(iconId)));
    stream.SeekStart();
    return landmark.ReadBody(stream);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

CLandmarkStorage::CLandmarkStorage(qorImpl::TLmkStoreHeader& header) : m_Header(header) {}

CLandmarkStorage::~CLandmarkStorage()
{
    // A weak pointer, so that watching the connection does not itself keep it open.
    pz::weak_ptr<pz::SQLDatabase> connection;
    pz::StringW journal;
    if (m_pLmkTable) {
        connection = m_pLmkTable->GetDatabase();
        // Read before Clear, as the path is reached through the landmark table that Clear
        // releases.
        journal = GetPath();
        journal.Append(u"-journal");
        Clear();
    }
    // The sessions hold the connection too: the journal goes once the last holder closed it, as
    // deleting it under an open connection leaves a later write without its rollback journal.
    m_Sessions.clear();
    m_pTileCache.reset();
    m_pRecord.reset();
    if (!journal.IsEmpty() && connection.expired())
        pz::Files::DeleteFile(journal.GetPtr());
}

// Needs m_pLmkTable, whose connection all the statements are made on. It stops at the first
// failure and leaves what it has made so far; Create and Open then call Clear. An existing record
// and tile cache are kept.
bool CLandmarkStorage::Init()
{
    pz::SQLDatabase* db = GetDatabase();
    if (!db)
        return false;
    m_pByIdRead = db->CreateStatement("SELECT * FROM LMK WHERE id = ?1");
    if (!m_pByIdRead)
        return false;
    m_pAllRead = db->CreateStatement("SELECT * FROM LMK");
    if (!m_pAllRead)
        return false;
    m_pTileRead = db->CreateStatement("SELECT id, name, coord, icon, categ FROM LMK WHERE tile = ?1");
    if (!m_pTileRead)
        return false;
    m_pTileSearchRead = db->CreateStatement("SELECT id, coord, name, desc FROM LMK WHERE tile = ?1");
    if (!m_pTileSearchRead)
        return false;
    m_pExistRead = db->CreateStatement("SELECT id FROM LMK WHERE id = ?1");
    if (!m_pExistRead)
        return false;
    // This insert binds all nine columns, the id included. The next one leaves the id out, so that
    // SQLite picks it.
    m_pInsertWithId = m_pLmkTable->CreateInsertStatement_();
    if (!m_pInsertWithId)
        return false;
    m_pInsertWithoutId = m_pLmkTable->CreateInsertStatement(Columns({1, 2, 3, 4, 5, 6, 7, 8}));
    if (!m_pInsertWithoutId)
        return false;
    // A deferred transaction takes no lock when it begins, only at its first read or write, so the
    // same object suits a series of reads as well as a bulk update.
    m_pTransaction = db->CreateTransaction(false, pz::SQLTransaction::eDeferred);
    if (!m_pTransaction)
        return false;
    if (!m_pRecord) {
        m_pRecord.reset(new CLmkRecord);
        if (!m_pRecord)
            return false;
    }
    // The record points at the header and does not copy it, so ReadHeader writes directly into the
    // store's header.
    m_pRecord->m_pHeader = &m_Header;
    m_ReadFullLmk = m_pRecord->Reader(&CLmkRecord::ReadFullLmk);
    m_CheckExist = m_pRecord->Reader(&CLmkRecord::CheckExist);
    if (!m_ReadFullLmk || !m_CheckExist)
        return false;
    if (!m_pTileCache) {
        m_pTileCache.reset(new TTileCache);
        if (!m_pTileCache)
            return false;
    }
    // The functions belong to this connection, so each connection needs its own registration
    // before a statement naming them can be prepared on it. The template numbers are the argument
    // counts: three for the distance, five for the area test.
    return pz::sql_scalar::CreateUserScalar<TDistance, 3ul>(*db, "qor_distance", TDistance(&Distance)) &&
           pz::sql_scalar::CreateUserScalar<TInArea, 5ul>(*db, "qor_pt_in_area", TInArea(&InArea));
}

void CLandmarkStorage::LogSqlError(const char* function, const pz::SQLDatabase* db) const
{
    LMK_STORAGE_LOG().LogA_("<%s><%s> Sql error: %s", "SDK", function, db ? db->GetLastErrorStr() : "fail to create db");
}

// Tables, statements and the HEAD row are made in one transaction. On failure all handles are
// released and the file at the path is deleted, so the caller does not find a half-made store.
bool CLandmarkStorage::Create(const char16_t* path)
{
    pz::SQLDBOpenParams params; // persistent journal, creation allowed
    pz::shared_ptr<pz::SQLDatabase> db = pz::SQLDatabase::GetDB(path, &params);
    bool ok = false;
    // The failure's own text: the commit that follows it would leave "not an error".
    pz::StringA error;
    if (db && db->SetSafeDataStore(true)) {
        pz::shared_ptr<pz::SQLTransaction> transaction = db->CreateTransaction(true, pz::SQLTransaction::eDeferred);
        if (transaction && transaction->Begin()) {
            pz::shared_ptr<pz::SQLTable> head = db->CreateTable("HEAD", HeadColumns());
            if (head) {
                m_pLmkTable = db->CreateTable("LMK", LmkColumns());
                if (m_pLmkTable)
                    m_pCtgTable = db->CreateTable("CTG", CtgColumns());
            }
            // Init comes before the HEAD row because it makes the record whose text buffer the
            // next line uses.
            if (m_pCtgTable && Init()) {
                ToUtf8(m_Header.m_Name.GetData(), m_pRecord->m_NameText);
                pz::shared_ptr<pz::SQLStatement> insert = head->CreateInsertStatement_();
                ok = insert &&
                     insert->Execute(Text(m_pRecord->m_NameText), static_cast<int32>(m_Header.m_nStorageTileLevel),
                                     static_cast<int32>(m_Header.m_nUid), static_cast<int32>(m_Header.m_nAccess),
                                     static_cast<int32>(1));
            }
            if (!ok)
                error.SetString(db->GetLastErrorStr());
            // End is the left operand so that it runs after a failure too. With the operands
            // swapped, a false ok would skip it and leave the transaction open.
            ok = transaction->End() && ok;
        }
    }
    if (ok) {
        m_nLandmarkCount = 0;
        m_nCategoryCount = 0;
        return true;
    }
    if (error.IsEmpty())
        LogSqlError("Create", db.get());
    else
        LMK_STORAGE_LOG().LogA_("<%s><%s> Sql error: %s", "SDK", "Create", error.GetPtr());
    // The tables, the statements and the local pointer each hold the connection; they go first so
    // that the file is no longer open through them when it is deleted.
    Clear();
    db.reset();
    pz::SQLDatabase::DeleteDB(path);
    return false;
}

// With m_bCreate off, a missing file is a failure and is not replaced by an empty database. The
// store counts as open only when both tables open, Init succeeds, HEAD has a row marked valid and
// both counts can be read. Unlike Create, a failure leaves the file in place.
bool CLandmarkStorage::Open(const char16_t* path)
{
    pz::SQLDBOpenParams params;
    params.m_bCreate = false;
    pz::shared_ptr<pz::SQLDatabase> db = pz::SQLDatabase::GetDB(path, &params);
    bool ok = false;
    if (db && db->SetSafeDataStore(true)) {
        m_pLmkTable = db->OpenTable("LMK");
        m_pCtgTable = db->OpenTable("CTG");
        if (m_pLmkTable && m_pCtgTable && Init()) {
            // With no HEAD row the callback does not run, so an old true here would pass for a
            // valid header.
            m_pRecord->m_bFound = false;
            pz::shared_ptr<pz::SQLStatement> head = Statement("SELECT * FROM HEAD");
            ok = head && head->Execute(m_pRecord->Reader(&CLmkRecord::ReadHeader)) && m_pRecord->m_bFound &&
                 ReadCounts();
        }
    }
    if (ok)
        return true;
    LogSqlError("Open", db.get());
    Clear();
    return false;
}

// Refreshes both counters from the file. Needs the record that Init makes. If the second query
// fails, the landmark count has already been updated and the category count keeps its old value.
bool CLandmarkStorage::ReadCounts()
{
    pz::shared_ptr<pz::SQLStatement> lmk = Statement("SELECT COUNT(*) FROM LMK");
    pz::shared_ptr<pz::SQLStatement> ctg = Statement("SELECT COUNT(*) FROM CTG");
    m_pRecord->m_nCount = 0;
    if (!lmk || !lmk->Execute(m_pRecord->Reader(&CLmkRecord::ReadCount)))
        return false;
    m_nLandmarkCount = m_pRecord->m_nCount;
    m_pRecord->m_nCount = 0;
    if (!ctg || !ctg->Execute(m_pRecord->Reader(&CLmkRecord::ReadCount)))
        return false;
    m_nCategoryCount = m_pRecord->m_nCount;
    return true;
}

// Releases what this object holds on the connection through its tables, statements and
// transaction. The sessions, the tile cache and the two counters are left alone, so the connection
// stays open while a session still holds it.
void CLandmarkStorage::Clear()
{
    m_pLmkTable.reset();
    m_pCtgTable.reset();
    m_pByIdRead.reset();
    m_pAllRead.reset();
    m_pTileRead.reset();
    m_pTileSearchRead.reset();
    for (pz::shared_ptr<pz::SQLStatement>& st : m_pRectRead)
        st.reset();
    m_pExistRead.reset();
    m_pInsertWithId.reset();
    m_pInsertWithoutId.reset();
    m_pTransaction.reset(); // an open one rolls back
    // Both callbacks point into the record and are emptied before it is released.
    m_ReadFullLmk = pz::SQLStatement::TRowCallback();
    m_CheckExist = pz::SQLStatement::TRowCallback();
    m_pRecord.reset();
    m_nNestedReads = 0;
}

// Empty when no table is open.
pz::StringW CLandmarkStorage::GetPath() const
{
    pz::StringW path;
    if (const pz::SQLDatabase* db = GetDatabase())
        if (const pz::shared_ptr<pz::StringW> p = db->GetPath())
            path = *p;
    return path;
}

// A borrowed pointer, null while no table is open. The table holds the connection, so the pointer
// should not be kept across Clear.
pz::SQLDatabase* CLandmarkStorage::GetDatabase() const { return m_pLmkTable ? m_pLmkTable->GetDatabase().get() : nullptr; }

// Prepares a new statement on each call, for queries not kept as members. Null when the store is
// closed or the statement cannot be made, which callers test before executing.
pz::shared_ptr<pz::SQLStatement> CLandmarkStorage::Statement(const char* sql) const
{
    pz::SQLDatabase* db = GetDatabase();
    return db ? db->CreateStatement(sql) : pz::shared_ptr<pz::SQLStatement>();
}

// Removes the landmarks but keeps the categories, which are read first and then inserted again, so
// a category may come back under another id. Gives -15 when the store is not open, -1 when the
// rewrite fails, otherwise 0 or an error code from the categories' read or from a session.
int CLandmarkStorage::Recreate()
{
    if (!m_pLmkTable || !m_pRecord || !m_pTransaction)
        return -15;
    // An open bulk update ends first, rolled back: its transaction is the one emptied below.
    if (m_bBulk) {
        m_bBulk = false;
        m_nNestedReads = 0;
        if (m_pTransaction->IsActive())
            m_pTransaction->Cancel();
        AfterRollback();
    } else if (m_pTransaction->IsActive()) {
        // A series of reads holds the same transaction object, which has to be free before Begin
        // below.
        m_nNestedReads = 0;
        m_pTransaction->End(); // a series of reads
    }
    TCategoryList categories;
    if (const int result = GetCategories(categories))
        return result;
    // Kept for the failure path: the counters are changed along with the rows, and a rollback
    // restores only the rows.
    const int landmarks = m_nLandmarkCount, stored = m_nCategoryCount;
    // One transaction on the open connection: the file is never missing, and a failure leaves the
    // store as it was.
    bool ok = m_pTransaction->Begin();
    if (ok) {
        pz::shared_ptr<pz::SQLStatement> lmk = m_pLmkTable->CreateDeleteStatement(-1);
        pz::shared_ptr<pz::SQLStatement> ctg = m_pCtgTable->CreateDeleteStatement(-1);
        ok = lmk && lmk->Execute() && ctg && ctg->Execute();
        // Zeroed before the loop because each AddCategory raises the category count by one.
        m_nLandmarkCount = 0;
        m_nCategoryCount = 0;
        for (int i = 0; ok && i < categories.GetCount(); ++i)
            ok = AddCategory(*static_cast<qorImpl::CLandmarkCategory*>(categories.GetItemAccess(i))) == 0;
        // The commit runs only if each step before it succeeded; otherwise the block below rolls
        // back.
        ok = ok && WriteValidity(true) && m_pTransaction->End();
        if (!ok) {
            m_pTransaction->Cancel();
            m_nLandmarkCount = landmarks;
            m_nCategoryCount = stored;
        }
    }
    if (!ok)
        return -1;
    // Done only after the commit, as the cached tiles still list the landmarks just removed.
    EmptyTileCache();
    int result = 0;
    // The loop runs over a copy, so a change to m_Sessions during Prepare cannot invalidate the
    // iteration. One failing session does not stop the others; the last error code is the one
    // returned.
    const TSessions sessions = m_Sessions;
    for (const auto& entry : sessions)
        if (const int prepared = entry.second->Prepare())
            result = prepared;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Header

int CLandmarkStorage::UpdHeader()
{
    // The tile level is not written, as the tile ids already stored were computed with it. The
    // update has no WHERE because Create puts just one row into HEAD.
    if (!m_pRecord)
        return -1;
    ToUtf8(m_Header.m_Name.GetData(), m_pRecord->m_NameText);
    pz::shared_ptr<pz::SQLStatement> st = Statement("UPDATE HEAD SET name = ?1, uid = ?2, access = ?3");
    return st && st->Execute(Text(m_pRecord->m_NameText), static_cast<int32>(m_Header.m_nUid),
                             static_cast<int32>(m_Header.m_nAccess))
               ? 0
               : -1;
}

// 1 marks a store that Open accepts, 0 one that it refuses through ReadHeader. Inside a
// transaction the flag commits or rolls back with the other changes.
bool CLandmarkStorage::WriteValidity(bool valid)
{
    pz::shared_ptr<pz::SQLStatement> st = Statement("UPDATE HEAD SET valid = ?1");
    return st && st->Execute(static_cast<int32>(valid ? 1 : 0));
}

void CLandmarkStorage::UpdateValidity(bool valid) { WriteValidity(valid); }

// ---------------------------------------------------------------------------------------------
// Landmarks

int CLandmarkStorage::TimeId(int64 micros)
{
    // Tenths of a second since the epoch, cut to 32 bits: one minute after the epoch gives 600.
    // From October 2021 the upper bit is set and the ids are negative. Two calls within the same
    // tenth give the same id, which AddLandmark has to resolve.
    const int64 ticks = (micros - kIdEpochMicros) / kMicrosPerIdTick;
    return static_cast<int32>(static_cast<uint32>(static_cast<uint64>(ticks)));
}

// A stamp of 0 counts as unset. True means the landmark's own stamp was taken, false that the
// clock was used; the callers then copy that time into the landmark, but only once the row is
// stored.
bool CLandmarkStorage::WriteTime(const qorImpl::CLandmark& landmark, pz::Time& time)
{
    if (landmark.GetTimeStamp().AsInt() != 0) {
        time = landmark.GetTimeStamp().GetTime();
        return true;
    }
    time.SetUniversalTime();
    return false;
}

// Half of the result goes to values and half to the shared record: its body and its two texts.
// Nothing else may use those three between this call and the Execute that binds them.
bool CLandmarkStorage::PrepareWrite(const qorImpl::CLandmark& landmark, TWriteValues& values)
{
    values.m_Position = landmark.GetPosition();
    values.m_nTile = static_cast<int32>(
        qttools::CQTOps::m_QTDefs.GetTileId(values.m_Position, static_cast<int>(m_Header.m_nStorageTileLevel)));
    icon::Service* service = icon::Service::m_Self;
    const uint32 iconId = service ? service->GetDeducibleIconId(landmark.GetIcon()) : icon::kNoIconUid;
    // With no icon service, or no id that can be deduced, the default icon id is stored.
    values.m_nIcon = iconId == icon::kNoIconUid ? kDefaultIconId : static_cast<int32>(iconId);
    // The body before the texts: it reads the landmark's own lines, in by now, while the texts
    // asked for at the start of the add are still on their way.
    EmptyStream(m_pRecord->m_Body);
    if (!landmark.WriteBody(m_pRecord->m_Body))
        return false;
    ToUtf8(landmark.GetName(), m_pRecord->m_NameText);
    ToUtf8(landmark.GetDescription(), m_pRecord->m_DescText);
    return true;
}

// Expects PrepareWrite to have filled the record. SQLite takes one more than the largest id in
// use: after 2147483647 that is 2147483648, which does not fit in 32 bits, and after -2 it is -1,
// which is reserved. Both are refused with -1 and the row does not stay. The counter and the cache
// are left to the caller.
int CLandmarkStorage::InsertWithRowId(const TWriteValues& values, int categoryId, int64& rowId)
{
    pz::SQLDatabase* db = GetDatabase();
    // In autocommit mode a savepoint keeps a row id that does not fit out of the file; inside a
    // transaction the row is deleted again before anything commits.
    const bool alone = !m_pTransaction->IsActive();
    if (alone && !db->Execute("SAVEPOINT lmk_row_id;"))
        return -1;
    CLmkRecord& r = *m_pRecord;
    const bool inserted = m_pInsertWithoutId->Execute(values.m_nTile, Text(r.m_NameText), Text(r.m_DescText),
                                                      values.m_Position, values.m_nIcon, static_cast<int32>(categoryId),
                                                      values.m_Time, r.m_Body);
    rowId = inserted ? m_pLmkTable->GetLastInsertRowId() : 0;
    // Ids are signed 32-bit, and -1 means no landmark.
    const bool fits = inserted && rowId >= INT32_MIN && rowId <= INT32_MAX && rowId != -1;
    if (alone) {
        // ROLLBACK TO undoes the insert but keeps the savepoint open, so the RELEASE that follows
        // is needed in both cases; releasing the outermost savepoint is what commits.
        if (!fits)
            db->Execute("ROLLBACK TO lmk_row_id;");
        db->Execute("RELEASE lmk_row_id;");
    } else if (inserted && !fits) {
        if (pz::shared_ptr<pz::SQLStatement> del = m_pLmkTable->CreateDeleteStatement(kLmkId))
            del->Execute(static_cast<long long>(rowId));
    }
    return fits ? 0 : -1;
}

// Four ways to an id. A landmark whose id is already stored is only moved: category and time
// change, its other columns do not. An unknown id of its own is inserted as it is. Without an id,
// a bulk update takes the row id that SQLite picks, and a single add takes a time id, with the row
// id as fallback.
int CLandmarkStorage::AddLandmark(qorImpl::CLandmark& landmark, int categoryId)
{
    if (!m_pLmkTable || !m_pRecord)
        return -1;
    PrefetchForWrite(landmark);
    CLmkRecord& r = *m_pRecord;
    pz::Time time;
    const bool ownStamp = WriteTime(landmark, time);
    r.m_pLandmark = &landmark;
    const int ownId = landmark.m_nLandmarkId;
    // Tested before PrepareWrite, so a mere move does not serialize the body and the texts.
    if (ownId != -1 && ExistLandmark(static_cast<uint32>(ownId))) {
        pz::shared_ptr<pz::SQLStatement> move = m_pLmkTable->CreateUpdateStatement(Columns({kLmkCateg, kLmkUpd}), kLmkId);
        if (!move || !move->Execute(static_cast<int32>(categoryId), time, static_cast<int32>(ownId)))
            return -1;
        if (!ownStamp)
            landmark.SetTimeStamp(qorImpl::CTime(time));
        MarkDirtyBrowseSessions(categoryId);
        size_t tile = 0, entry = 0;
        // The search resumes at the current index: after an update the index moves on, after a
        // dropped tile it stays.
        while (FindCachedEntry(ownId, tile, tile, entry)) {
            TStorageTile* writable = WritableCachedTile(tile);
            if (!writable)
                continue; // dropped: the next tile is at the same index
            for (TLmkBaseData& e : writable->m_Landmarks)
                if (e.m_nId == ownId)
                    e.m_nCategory = categoryId;
            ++tile;
        }
        return 0;
    }
    TWriteValues values;
    // The same time goes into the row and, further down, into the landmark, so the two agree.
    values.m_Time = time;
    if (!PrepareWrite(landmark, values))
        return -1;
    int64 rowId = 0;
    // A bulk import can add many landmarks within one tenth of a second, and their time ids would
    // collide. Row ids avoid a failed insert for each of them.
    bool byRowId = m_bBulk && ownId == -1;
    if (!byRowId) {
        int id = ownId;
        if (id == -1) {
            pz::Time now;
            now.SetUniversalTime();
            id = TimeId(now.GetTime());
        }
        // The clock's -1 (2028-08-11) would be no landmark: the row id serves instead.
        if (id == -1) {
            byRowId = true;
        } else if (m_pInsertWithId->Execute(static_cast<int32>(id), values.m_nTile, Text(r.m_NameText), Text(r.m_DescText),
                                            values.m_Position, values.m_nIcon, static_cast<int32>(categoryId), values.m_Time,
                                            r.m_Body)) {
            rowId = m_pLmkTable->GetLastInsertRowId();
        } else if (ownId == -1 && GetDatabase()->GetLastError() == -3) {
            byRowId = true; // the time id is taken
        } else {
            // An id that the landmark brought itself is not replaced by another one: if its insert
            // fails, the add fails.
            return -1;
        }
    }
    if (byRowId && InsertWithRowId(values, categoryId, rowId) != 0)
        return -1;
    ++m_nLandmarkCount;
    // The landmark gets its stamp and id only after the row is stored, so a failed add leaves both
    // as they were.
    if (!ownStamp)
        landmark.SetTimeStamp(qorImpl::CTime(time));
    landmark.m_nLandmarkId = static_cast<int>(rowId);
    MarkDirtyBrowseSessions(categoryId);
    if (m_bBulk) {
        // During a bulk update the whole cache is dropped, which costs less than finding and
        // patching a tile at each add.
        EmptyTileCache();
    } else if (TStorageTile* tile = CachedTileToWrite(static_cast<uint32>(values.m_nTile))) {
        // Only a tile already cached gets the entry. Another tile is not created here, since one
        // holding just this landmark would hide the others stored for it.
        tile->m_Landmarks.push_back(TLmkBaseData());
        if (tile->m_Landmarks.is_alloc_failed()) {
            tile->m_Landmarks.get_allocator().set_alloc_failed(false);
        } else {
            TLmkBaseData& entry = tile->m_Landmarks.back();
            entry.m_nId = landmark.m_nLandmarkId;
            entry.m_nCategory = categoryId;
            entry.m_Icon = landmark.GetIcon();
            entry.m_Position = values.m_Position;
            entry.m_Name.SetString(landmark.GetName().GetData());
        }
    }
    return 0;
}

// Rewrites the row except for its id and category. The low half of the result is 0, -1 for a
// failure or -11 for an unknown id. The high half is the former tile, given only when the landmark
// was found in the cache and has changed tile; otherwise it is 0.
uint64 CLandmarkStorage::UpdLandmark(qorImpl::CLandmark& landmark)
{
    if (!m_pLmkTable || !m_pRecord)
        return Pair(-1, 0);
    TWriteValues values;
    const bool ownStamp = WriteTime(landmark, values.m_Time);
    if (!PrepareWrite(landmark, values))
        return Pair(-1, 0);
    CLmkRecord& r = *m_pRecord;
    r.m_pLandmark = &landmark;
    // The values below follow the column order, and the landmark's id comes last as the key.
    pz::shared_ptr<pz::SQLStatement> st =
        m_pLmkTable->CreateUpdateStatement(Columns({kLmkTile, kLmkName, kLmkDesc, kLmkCoord, kLmkIcon, kLmkUpd, kLmkBody}), kLmkId);
    if (!st || !st->Execute(values.m_nTile, Text(r.m_NameText), Text(r.m_DescText), values.m_Position, values.m_nIcon,
                            values.m_Time, r.m_Body, static_cast<int32>(landmark.m_nLandmarkId)))
        return Pair(-1, 0);
    // An update that matches no row still succeeds in SQL, so only the number of affected rows
    // shows that the id is unknown.
    if (m_pLmkTable->GetAffectedRows() == 0)
        return Pair(-11, 0);
    if (!ownStamp)
        landmark.SetTimeStamp(qorImpl::CTime(values.m_Time));
    MarkDirtyBrowseSessions();

    const uint32 newTile = static_cast<uint32>(values.m_nTile);
    size_t at = 0, k = 0;
    if (!FindCachedEntry(landmark.m_nLandmarkId, 0, at, k))
        return Pair(0, 0);
    // Tile id and entry are copied out before WritableCachedTile, which may replace or drop the
    // tile. The copy carries over id and category, which the update does not change.
    const uint32 oldTile = (*m_pTileCache)[at]->m_nTileId;
    TLmkBaseData entry = (*m_pTileCache)[at]->m_Landmarks[k];
    entry.m_Icon = landmark.GetIcon();
    entry.m_Position = values.m_Position;
    entry.m_Name.SetString(landmark.GetName().GetData());
    if (oldTile == newTile) {
        // k stays correct in a copied tile, as a copy is accepted only with the same number of
        // entries.
        if (TStorageTile* tile = WritableCachedTile(at))
            tile->m_Landmarks[k] = entry;
        return Pair(0, 0);
    }
    if (TStorageTile* tile = WritableCachedTile(at))
        tile->m_Landmarks.erase(tile->m_Landmarks.begin() + static_cast<std::ptrdiff_t>(k));
    // Looked up by tile id, since the step before may have dropped a tile and shifted the
    // positions.
    if (TStorageTile* tile = CachedTileToWrite(newTile)) {
        tile->m_Landmarks.push_back(entry);
        if (tile->m_Landmarks.is_alloc_failed())
            tile->m_Landmarks.get_allocator().set_alloc_failed(false);
    }
    return Pair(0, oldTile);
}

// Returns the same packed pair as UpdLandmark. The high half is the tile that held the landmark in
// the cache, or 0 when it was not cached.
uint64 CLandmarkStorage::DelLandmark(unsigned int id)
{
    if (!m_pLmkTable)
        return Pair(-1, 0);
    pz::shared_ptr<pz::SQLStatement> st = m_pLmkTable->CreateDeleteStatement(kLmkId);
    if (!st || !st->Execute(static_cast<int32>(id)))
        return Pair(-1, 0);
    if (m_pLmkTable->GetAffectedRows() == 0)
        return Pair(-11, 0);
    if (m_nLandmarkCount > 0)
        --m_nLandmarkCount;
    MarkDirtyBrowseSessions();
    size_t at = 0, k = 0;
    if (!FindCachedEntry(static_cast<int>(id), 0, at, k))
        return Pair(0, 0);
    const uint32 held = (*m_pTileCache)[at]->m_nTileId;
    if (TStorageTile* tile = WritableCachedTile(at))
        tile->m_Landmarks.erase(tile->m_Landmarks.begin() + static_cast<std::ptrdiff_t>(k));
    return Pair(0, held);
}

// False covers both an unknown id and a failed query. The flag is cleared first because the
// callback does not run when there is no row.
bool CLandmarkStorage::ExistLandmark(unsigned int id)
{
    if (!m_pExistRead || !m_pRecord)
        return false;
    m_pRecord->m_bFound = false;
    return m_pExistRead->Execute(m_CheckExist, static_cast<int32>(id)) && m_pRecord->m_bFound;
}

// Returns the id of a landmark with exactly this name, or -1 for no match as well as for a
// failure. A null name is looked up as an empty one.
int CLandmarkStorage::ExistName(const char16_t* name)
{
    if (!m_pRecord)
        return -1;
    CLmkRecord& r = *m_pRecord;
    r.m_bFound = false;
    ToUtf8(name, r.m_NameText);
    pz::shared_ptr<pz::SQLStatement> st = Statement("SELECT id FROM LMK WHERE name = ?1");
    if (!st || !st->Execute(r.Reader(&CLmkRecord::CheckExist), Text(r.m_NameText)) || !r.m_bFound)
        return -1;
    return static_cast<int>(r.m_nNumber);
}

int CLandmarkStorage::GetLandmark(qorImpl::CLandmark& landmark, int& categoryId, int id)
{
    if (!m_pByIdRead || !m_pRecord)
        return -1;
    CLmkRecord& r = *m_pRecord;
    r.m_pLandmark = &landmark;
    r.m_bFound = false;
    if (!m_pByIdRead->Execute(m_ReadFullLmk, static_cast<int32>(id)))
        return -1;
    // The value is meaningful only when 0 is returned: without a row, m_nCategory was not set by
    // this read.
    categoryId = r.m_nCategory;
    return r.m_bFound ? 0 : -11;
}

// -2 stands for all categories and returns the kept statement, which callers share, so one read
// over it has to end before the next begins. Another category gets a statement of its own on each
// call.
pz::shared_ptr<pz::SQLStatement> CLandmarkStorage::GetReadStatement(int categoryId)
{
    return categoryId == -2 ? m_pAllRead : Statement("SELECT * FROM LMK WHERE categ = ?1");
}

// Appends to the list without emptying it. Each landmark receives the store's id through
// m_nNumber.
int CLandmarkStorage::GetLandmarks(TLandmarkList& list, int categoryId)
{
    if (!m_pRecord)
        return -1;
    pz::shared_ptr<pz::SQLStatement> st = GetReadStatement(categoryId);
    CLmkRecord& r = *m_pRecord;
    r.m_pLandmarkList = &list;
    r.m_nNumber = static_cast<uint32>(m_Header.m_nId);
    if (st && st->Execute(r.Reader(&CLmkRecord::ReadAllLmks), static_cast<int32>(categoryId)))
        return 0;
    const pz::SQLDatabase* db = GetDatabase();
    LMK_STORAGE_LOG().LogA_("<%s><%s> %s", "SDK", "GetLandmarks", db ? db->GetLastErrorStr() : "Invalid DB");
    return -1;
}

// The total comes from the counter without a query; one category is counted in the file. A failed
// query also gives 0.
int CLandmarkStorage::GetLmkCount(int categoryId)
{
    if (categoryId == -2)
        return m_nLandmarkCount;
    if (!m_pRecord)
        return 0;
    pz::shared_ptr<pz::SQLStatement> st = Statement("SELECT COUNT(*) FROM LMK WHERE categ = ?1");
    m_pRecord->m_nCount = 0;
    if (!st || !st->Execute(m_pRecord->Reader(&CLmkRecord::ReadCount), static_cast<int32>(categoryId)))
        return 0;
    return m_pRecord->m_nCount;
}

// ---------------------------------------------------------------------------------------------
// Categories

int CLandmarkStorage::AddCategory(qorImpl::CLandmarkCategory& category)
{
    if (!m_pCtgTable || !m_pRecord)
        return -1;
    CLmkRecord& r = *m_pRecord;
    r.m_pCategory = &category;
    EmptyStream(r.m_Body);
    if (!category.WriteBody(r.m_Body))
        return -1;
    ToUtf8(category.GetName().GetData(), r.m_NameText);
    pz::shared_ptr<pz::SQLStatement> st = m_pCtgTable->CreateInsertStatement(Columns({kCtgName, kCtgBody}));
    // -3 is what the connection reports when a unique column refuses a row. The name is the only
    // such column bound here, so it is passed on as -5, name taken.
    if (!st || !st->Execute(Text(r.m_NameText), r.m_Body))
        return m_pCtgTable->GetDatabase()->GetLastError() == -3 ? -5 : -1;
    // The id exists only once SQLite has stored the row, so it is read back and converted.
    category.m_nId = CategoryId(m_pCtgTable->GetLastInsertRowId());
    category.m_nLandmarkStoreId = m_Header.m_nId;
    ++m_nCategoryCount;
    return 0;
}

int CLandmarkStorage::UpdCategory(const qorImpl::CLandmarkCategory& category)
{
    // The comparison is unsigned: id 5 is refused with -15, while a negative id counts as a very
    // large one and passes, as ids converted from rows may have wrapped.
    if (static_cast<uint32>(category.m_nId) < static_cast<uint32>(kCategoryIdBase))
        return -15;
    if (!m_pCtgTable || !m_pRecord)
        return -1;
    CLmkRecord& r = *m_pRecord;
    EmptyStream(r.m_Body);
    if (!category.WriteBody(r.m_Body))
        return -1;
    ToUtf8(category.GetName().GetData(), r.m_NameText);
    pz::shared_ptr<pz::SQLStatement> st = m_pCtgTable->CreateUpdateStatement(Columns({kCtgName, kCtgBody}), kCtgId);
    // A name that another category already uses gives -1 here, not the -5 of AddCategory.
    if (!st || !st->Execute(Text(r.m_NameText), r.m_Body, CategoryRow(static_cast<uint32>(category.m_nId))))
        return -1;
    return m_pCtgTable->GetAffectedRows() == 0 ? -11 : 0;
}

// The id is converted to its row first. No match and a failed query both give false.
bool CLandmarkStorage::ExistCategory(unsigned int id)
{
    if (!m_pCtgTable)
        return false;
    const char* column = "id";
    pz::shared_ptr<pz::SQLStatement> st = m_pCtgTable->CreateQueryStatement_("id=?", &column, 1);
    const int32 rowId = CategoryRow(id);
    int32 found = -1;
    pz::SQLStatement::TRow<int32&> row(found);
    return st && st->QueryRow(row, rowId) && found == rowId;
}

int CLandmarkStorage::GetCategory(qorImpl::CLandmarkCategory& category, int id)
{
    if (static_cast<uint32>(id) < static_cast<uint32>(kCategoryIdBase))
        return -15;
    if (!m_pRecord)
        return -1;
    CLmkRecord& r = *m_pRecord;
    r.m_pCategory = &category;
    // A query without a row succeeds as well, so this flag is what separates -11 from 0 at the
    // end.
    r.m_bFound = false;
    r.m_nNumber = static_cast<uint32>(m_Header.m_nId);
    pz::shared_ptr<pz::SQLStatement> st = Statement("SELECT * FROM CTG WHERE id = ?1");
    if (!st || !st->Execute(r.Reader(&CLmkRecord::ReadCateg), CategoryRow(static_cast<uint32>(id))))
        return -1;
    return r.m_bFound ? 0 : -11;
}

// Appends to the list without emptying it. The ids in it are already interface ids, converted by
// ReadCateg.
int CLandmarkStorage::GetCategories(TCategoryList& list)
{
    if (!m_pRecord)
        return -1;
    CLmkRecord& r = *m_pRecord;
    r.m_pCategoryList = &list;
    r.m_nNumber = static_cast<uint32>(m_Header.m_nId);
    pz::shared_ptr<pz::SQLStatement> st = Statement("SELECT * FROM CTG");
    return st && st->Execute(r.Reader(&CLmkRecord::ReadAllCategs)) ? 0 : -1;
}

// Deletes the category and either deletes its landmarks or moves them to -1, no category.
// removedIds, when given, receives the ids of its landmarks in both cases. All steps share one
// transaction, so that a failure cannot leave landmarks in a category that is gone.
int CLandmarkStorage::DelCategory(unsigned int id, bool withLandmarks, std::vector<int>* removedIds)
{
    if (!m_pLmkTable || !m_pCtgTable || !m_pTransaction)
        return -1;
    // During a bulk update the steps join its open transaction. It is then neither committed nor
    // rolled back here, and after a failure the decision is left to StopBulkMode.
    const bool own = !m_bBulk;
    if (own && !m_pTransaction->Begin()) {
        m_pTransaction->Cancel();
        return -1;
    }
    const int landmarks = m_nLandmarkCount, categories = m_nCategoryCount;
    // The counters are restored along with the rows. Calling this after part of the work is fine,
    // as the rollback covers each step since Begin.
    auto fail = [&]() {
        if (own) {
            m_pTransaction->Cancel();
            m_nLandmarkCount = landmarks;
            m_nCategoryCount = categories;
        }
        return -1;
    };
    const int32 categ = static_cast<int32>(id);
    // Ids from -1 up to just below the base have no CTG row, so for them only the landmarks are
    // handled. Values below -1 are wrapped interface ids and do have a row.
    if (categ < -1 || categ >= kCategoryIdBase) {
        pz::shared_ptr<pz::SQLStatement> del = m_pCtgTable->CreateDeleteStatement(kCtgId);
        if (!del || !del->Execute(CategoryRow(id)))
            return fail();
        if (m_pCtgTable->GetAffectedRows() == 0) {
            if (own)
                m_pTransaction->End();
            return -11;
        }
        --m_nCategoryCount;
    }
    // Read before the landmarks are moved or deleted, since afterwards no row would match this
    // category.
    if (removedIds) {
        const char* column = "id";
        pz::shared_ptr<pz::SQLStatement> ids = m_pLmkTable->CreateQueryStatement_("categ=?", &column, 1);
        const bool read = ids && ids->Execute(pz::SQLStatement::TRowCallback([removedIds](pz::SQLStatement& st) {
                                                  int32 value = -1;
                                                  pz::SQLStatement::PColumn c(value);
                                                  if (!st.GetData_(&c, 1))
                                                      return false;
                                                  removedIds->push_back(value);
                                                  return true;
                                              }),
                                              categ);
        if (!read)
            return fail();
    }
    if (!withLandmarks) {
        // The category column is both the one set and the one matched: the first bound value is
        // the new category, the second the one looked for.
        pz::shared_ptr<pz::SQLStatement> move = m_pLmkTable->CreateUpdateStatement(Columns({kLmkCateg}), kLmkCateg);
        if (!move || !move->Execute(static_cast<int32>(-1), categ))
            return fail();
        MarkDirtyBrowseSessions(-1);
    } else {
        pz::shared_ptr<pz::SQLStatement> del = m_pLmkTable->CreateDeleteStatement("categ=?");
        if (!del || !del->Execute(categ))
            return fail();
        // The number of deleted rows is known only from the statement, and it has to be taken
        // before another one runs.
        m_nLandmarkCount -= m_pLmkTable->GetAffectedRows();
        if (m_nLandmarkCount < 0)
            m_nLandmarkCount = 0;
    }
    // The landmarks may lie in any number of tiles, so the whole cache goes; the next tile
    // searches read them again.
    EmptyTileCache();
    if (own && !m_pTransaction->End())
        return fail();
    MarkDirtyBrowseSessions(categ);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Modes

bool CLandmarkStorage::StartBulkMode()
{
    // Refused while the transaction is in use, be it by another bulk update or by a series of
    // reads.
    if (!m_pTransaction || m_pTransaction->IsActive())
        return false;
    // The 0 is the first write of the bulk transaction, in the persistent journal: a cancelled
    // or cut bulk update rolls back to the content and the 1 the file had.
    if (!m_pTransaction->Begin())
        return false;
    m_bBulk = true;
    if (WriteValidity(false))
        return true;
    m_bBulk = false;
    m_pTransaction->Cancel();
    return false;
}

bool CLandmarkStorage::StopBulkMode(bool cancel)
{
    // Also false when no bulk update is running, so a second call changes nothing.
    if (!m_bBulk || !m_pTransaction || !m_pTransaction->IsActive())
        return false;
    m_bBulk = false;
    m_nNestedReads = 0;
    if (cancel) {
        const bool ok = m_pTransaction->Cancel();
        // Counters, cache and sessions followed the writes now undone and have to be taken back to
        // the state of the file.
        AfterRollback();
        return ok;
    }
    // The flag is set inside the same transaction, so the new content and the 1 become visible
    // together, or neither does.
    if (WriteValidity(true) && m_pTransaction->End())
        return true;
    // A commit that did not happen is not left open under later autocommit writes.
    m_pTransaction->Cancel();
    AfterRollback();
    return false;
}

// Needed after each rolled-back bulk update. Which landmarks were affected is not recorded, so the
// counts are read again, the whole cache is emptied and the sessions are marked without naming a
// category.
void CLandmarkStorage::AfterRollback()
{
    ReadCounts();
    EmptyTileCache();
    MarkDirtyBrowseSessions();
}

bool CLandmarkStorage::BeginReadTransaction()
{
    if (!m_pTransaction)
        return false;
    // SQLite does not nest BEGIN, so a series of reads inside a bulk update is only counted and
    // runs in the bulk transaction.
    if (m_bBulk && m_pTransaction->IsActive()) {
        ++m_nNestedReads;
        return true;
    }
    return m_pTransaction->Begin();
}

bool CLandmarkStorage::EndReadTransaction()
{
    if (!m_pTransaction)
        return false;
    // The order of the tests matters. A counted series ends by lowering the count, and an extra
    // call during a bulk update does nothing; if it reached End below, it would commit the bulk
    // update halfway. After one begin in bulk mode the count goes 1, then 0, and a further call
    // just returns true.
    if (m_nNestedReads > 0) {
        --m_nNestedReads;
        return true;
    }
    if (m_bBulk)
        return true;
    return m_pTransaction->End();
}

// Between on and off the queries share one transaction, so SQLite does not take and release its
// read lock for each of them. Each on needs its off.
void CLandmarkStorage::SetFastQueryMode(bool on)
{
    if (on)
        BeginReadTransaction();
    else
        EndReadTransaction();
}

// ---------------------------------------------------------------------------------------------
// Tile cache

size_t CLandmarkStorage::CachePosition(uint32 tileId, bool& found) const
{
    // A binary search that relies on the tiles being sorted by ascending id. When the tile is
    // absent, the result is the place where it has to be inserted to keep that order. With tiles
    // 10, 20, 30 the id 20 gives 1 and found; 25 gives 2 and not found.
    found = false;
    if (!m_pTileCache)
        return 0;
    const TTileCache& cache = *m_pTileCache;
    size_t lo = 0, hi = cache.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (cache[mid]->m_nTileId < tileId)
            lo = mid + 1;
        else
            hi = mid;
    }
    found = lo < cache.size() && cache[lo]->m_nTileId == tileId;
    return lo;
}

// The returned pointer shares the tile. While a caller keeps it, the use count is above 1 and a
// writer works on a copy, so the caller's tile does not change under it.
pz::shared_ptr<TStorageTile> CLandmarkStorage::FindCachedTile(uint32 tileId) const
{
    bool found = false;
    const size_t at = CachePosition(tileId, found);
    return found ? (*m_pTileCache)[at] : pz::shared_ptr<TStorageTile>();
}

// Copy on write: a tile also held elsewhere is copied and the copy takes its place in the cache.
// The index must be valid. Null means that the tile was dropped, and the tiles behind it have then
// moved down by one.
TStorageTile* CLandmarkStorage::WritableCachedTile(size_t index)
{
    TTileCache& cache = *m_pTileCache;
    if (cache[index].use_count() > 1) {
        const TStorageTile& held = *cache[index];
        pz::shared_ptr<TStorageTile> copy = pz::make_shared<TStorageTile>(held);
        // A copy that ran out of memory can come out shorter without any other sign, so the sizes
        // are compared.
        if (!copy || copy->m_Landmarks.size() != held.m_Landmarks.size()) {
            // The next tile search reads it again.
            cache.erase(cache.begin() + index);
            return nullptr;
        }
        cache[index] = copy;
    }
    return cache[index].get();
}

// Null both when the tile is not cached and when it had to be dropped; in either case there is
// nothing to patch, and the next read takes the tile from the file.
TStorageTile* CLandmarkStorage::CachedTileToWrite(uint32 tileId)
{
    bool found = false;
    const size_t at = CachePosition(tileId, found);
    return found ? WritableCachedTile(at) : nullptr;
}

// Tiles are sorted by tile id and not by landmark, so this walks through each entry from the given
// tile on. tile and entry are set only when true is returned.
bool CLandmarkStorage::FindCachedEntry(int id, size_t from, size_t& tile, size_t& entry) const
{
    if (!m_pTileCache)
        return false;
    const TTileCache& cache = *m_pTileCache;
    for (size_t i = from; i < cache.size(); ++i) {
        const pz::deque<TLmkBaseData>& entries = cache[i]->m_Landmarks;
        for (size_t k = 0; k < entries.size(); ++k)
            if (entries[k].m_nId == id) {
                tile = i;
                entry = k;
                return true;
            }
    }
    return false;
}

// Tiles that others hold through a shared pointer live on unchanged; only the cache lets go of
// them.
void CLandmarkStorage::EmptyTileCache()
{
    if (m_pTileCache)
        m_pTileCache->clear();
}

const CLandmarkStorage::TTileCache& CLandmarkStorage::GetTileCache() const
{
    // A static empty cache gives callers a valid reference even before Init has made the real one.
    static const TTileCache empty;
    return m_pTileCache ? *m_pTileCache : empty;
}
