/*
 * Implements the landmark: copying and resetting it, its position, its geographic area, the
 * prefixed strings in its extra info, and the binary bodies in which landmarks and landmark
 * categories are stored. The position lives in two forms, geographic coordinates and an integer
 * pair, and a pending flag says that the integer pair is the one to believe until it is converted.
 * The type of the held area decides which concrete class it is cast to, so type and object must
 * always agree. WriteBody and ReadBody have no field markers and depend on going through the
 * fields in the same order. The entrance object is created on first write access and owned by the
 * landmark.
 */
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/CompressedString.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconService.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/IO/VarInt.h>
#include <Platform/Utils/System.h>

namespace qorImpl {

namespace {

// A custom hex variable holding this value is absent.
constexpr unsigned kAbsentHexVar = 0xFFFFFFFFu;

int TextLength(const char16_t* text)
{
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

// Whether the first n units of item are key's (n = key's length).
bool BeginsWith(const qor::IString& item, const char16_t* key, int n)
{
    // Checking the length first keeps the loop from reading past a shorter item.
    if (item.GetLength() < n)
        return false;
    const char16_t* units = item.GetData();
    for (int i = 0; i < n; ++i)
        if (units[i] != key[i])
            return false;
    return true;
}

// The value of a hexadecimal digit, -1 for any other unit.
int HexDigit(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

// An empty area of kind 1 to 4; empty pointer without memory.
pz::shared_ptr<qor::IGeographicArea> NewArea(qor::EGeographicAreaType kind)
{
    switch (kind) {
    case qor::EGAT_Circle:
        return pz::make_shared<CCircleGeographicArea>();
    case qor::EGAT_Rectangle:
        return pz::make_shared<CRectangleGeographicArea>();
    case qor::EGAT_Polygon:
        return pz::make_shared<CPolygonGeographicArea>();
    case qor::EGAT_TilesCollection:
        return pz::make_shared<CTileCollectionGeographicArea>();
    }
    return pz::shared_ptr<qor::IGeographicArea>();
}

bool IsAreaKind(int kind) { return kind >= qor::EGAT_Circle && kind <= qor::EGAT_TilesCollection; }

// Copies source into target, both of kind.
void AssignArea(qor::IGeographicArea& target, const qor::IGeographicArea& source, qor::EGeographicAreaType kind)
{
    // The casts are unchecked: a source that is not of this kind would be read as the wrong class.
    switch (kind) {
    case qor::EGAT_Circle:
        static_cast<CCircleGeographicArea&>(target).Assign(static_cast<const qor::ICircleGeographicArea&>(source));
        break;
    case qor::EGAT_Rectangle:
        static_cast<CRectangleGeographicArea&>(target).Assign(
            static_cast<const qor::IRectangleGeographicArea&>(source));
        break;
    case qor::EGAT_Polygon:
        static_cast<CPolygonGeographicArea&>(target).Assign(static_cast<const qor::IPolygonGeographicArea&>(source));
        break;
    case qor::EGAT_TilesCollection:
        static_cast<CTileCollectionGeographicArea&>(target).Assign(
            static_cast<const qor::ITilesCollectionGeographicArea&>(source));
        break;
    }
}

} // namespace

// ---- entrance locations

qor::EEntranceLocationType CLandmark::CEntranceLocations::GetType(int index) const
{
    return ListIndexInside(index, m_Entries.size()) ? m_Entries[static_cast<size_t>(index)].m_Type
                                                    : qor::EEntranceLocationType(0);
}

const qor::ICoordinates* CLandmark::CEntranceLocations::GetCoordinates(int index) const
{
    // The pointer leads into the vector, so adding, assigning or loading entries can invalidate
    // it.
    return ListIndexInside(index, m_Entries.size()) ? &m_Entries[static_cast<size_t>(index)].m_Coordinates : nullptr;
}

// Replaces the entries, except when given itself, where the clear would destroy the source. After
// a failure the entries copied so far remain, so a false result means a partial list, not the old
// one.
bool CLandmark::CEntranceLocations::Assign(const qor::IEntranceLocations& other)
{
    if (&other == this)
        return true;
    const int n = other.GetCount();
    m_Entries.clear();
    if (n > 0)
        m_Entries.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const qor::ICoordinates* position = other.GetCoordinates(i);
        if (position == nullptr) {
            pz::System::Assert(false, "position != nullptr", PZ_FUNC_NAME, "Src/Engine/Src/ApiImpl/LandmarkImpl", 138);
            return false;
        }
        if (!AddEntranceLocation(other.GetType(i), *position))
            return false;
    }
    return true;
}

bool CLandmark::CEntranceLocations::AddEntranceLocation(qor::EEntranceLocationType type,
                                                        const qor::ICoordinates& coordinates)
{
    // Comparing sizes catches a push_back that added nothing, which is then reported as false.
    const size_t before = m_Entries.size();
    m_Entries.push_back(TEntranceLocation{type, CCoordinates(coordinates)});
    return m_Entries.size() > before;
}

// ---- the landmark

CLandmark::CLandmark() : m_pArea(NewArea(qor::EGAT_Rectangle)) {}

// Runs the default constructor first, so that Assign writes over a fully built landmark that
// already has its rectangle area.
CLandmark::CLandmark(const CLandmark& other) : CLandmark() { Assign(other); }

CLandmark& CLandmark::operator=(const CLandmark& other)
{
    Assign(other);
    return *this;
}

// The landmark is the sole owner of the entrance object; deleting null is harmless when none was
// made.
CLandmark::~CLandmark() { delete m_pEntrances; }

// Most values are read through the interface, but the store id, landmark id, detail levels, result
// tag and track data come through an unchecked cast, so other has to be a CLandmark. The result is
// 0 even where copying a member failed.
int CLandmark::Assign(const qor::ILandmark& other)
{
    // A reset first would empty a landmark copied into itself.
    if (&other == this)
        return 0;
    // The state of a reset followed by the copy, written member by member over what this landmark
    // holds: the copy reuses its storage (the area of the same kind, the entrance object, the
    // icons' holders) instead of freeing it in the reset and allocating it again.
    const CLandmark& engine = static_cast<const CLandmark&>(other);
    CopyText(m_Name, other.GetName());
    CopyText(m_Description, other.GetDescription());
    m_nLandmarkStoreId = engine.m_nLandmarkStoreId;
    m_nProviderId = other.GetProviderId();
    m_nLandmarkId = engine.m_nLandmarkId;
    m_Coordinates.Assign(other.GetCoordinates());
    // (0, 0) without the pending flag means not computed, so GetPosition derives the pair from the
    // new coordinates. A pair left from before would be returned in their place.
    m_Position = pz::Vec2<int>(0, 0);
    m_bPositionPending = false;
    if (const qor::IGeographicArea* area = other.GetGeographicArea())
        SetGeographicArea(*area);
    else
        SetGeographicArea(qor::EGAT_Rectangle, nullptr);
    // Where a copy fails, the member is left as the reset leaves it.
    if (m_Icon.Assign(other.GetIcon()) != 0)
        m_Icon.Assign(icon::IconImpl(0));
    m_ExtraIcon.Assign(other.GetExtraIcon());
    m_Address.Assign(other.GetAddress());
    m_Author.Assign(other.GetAuthor());
    if (m_TimeStamp.Assign(other.GetTimeStamp()) != 0)
        m_TimeStamp.Reset();
    m_ContactInfo.Assign(other.GetContactInfo());
    m_ExtraInfo.Assign(other.GetExtraInfo());
    // The location type is not taken over from the source; the copy starts without one.
    m_nLocationType = kNoLocationType;
    m_NextAddressDetailLevels = engine.m_NextAddressDetailLevels;
    m_nResultTag = engine.m_nResultTag;
    const qor::IEntranceLocations* entrances = other.GetEntrances();
    // A source whose entrance object is empty is treated like one without any: the object held
    // here is freed.
    if (entrances && entrances->GetCount() > 0) {
        if (qor::IEntranceLocations* own = GetEntrancesAccess())
            own->Assign(*entrances);
    } else {
        delete m_pEntrances;
        m_pEntrances = nullptr;
    }
    m_TrackData = engine.m_TrackData;
    return 0;
}

// The landmark id, the extra icon and the next address detail levels are not touched here and keep
// their values.
void CLandmark::Reset()
{
    m_Name.Empty();
    m_Description.Empty();
    m_nLandmarkStoreId = -1;
    m_nProviderId = -1;
    SetGeographicArea(qor::EGAT_Rectangle, nullptr);
    m_Icon.Assign(icon::IconImpl(0));
    m_Address.Clear();
    m_Author.Empty();
    m_TimeStamp.Reset();
    m_ContactInfo.Clear();
    m_ExtraInfo.RemoveAll();
    ResetCoordinates();
    m_nLocationType = kNoLocationType;
    delete m_pEntrances;
    m_pEntrances = nullptr;
    m_TrackData.clear();
    m_nResultTag = kNoResultTag;
}

// The caller may change the coordinates through this reference, so the cached integer pair is
// dropped. A pending pair has to be converted before that, or the position would be lost. Fetch
// the reference anew for each change: a GetPosition call in between caches the pair again, and a
// later write through the old reference would not clear it.
CCoordinates& CLandmark::GetCoordinates()
{
    ConvertPendingPosition();
    m_Position = pz::Vec2<int>(0, 0);
    return m_Coordinates;
}

void CLandmark::SetCoordinates(const qor::ICoordinates& coordinates)
{
    m_Coordinates.Assign(coordinates);
    m_Position = pz::Vec2<int>(0, 0);
    // Without this a pending pair set earlier would still count as the landmark's position and be
    // converted over the new coordinates.
    m_bPositionPending = false;
}

// Creates the object on first use, so a call made only to look leaves an empty entrance list
// behind. The landmark keeps ownership of what it returns.
qor::IEntranceLocations* CLandmark::GetEntrancesAccess()
{
    if (!m_pEntrances)
        m_pEntrances = new CEntranceLocations();
    return m_pEntrances;
}

// The landmark holds only ids, so its store is asked for the categories. The store obtained from
// the manager has to be given back on the way out, whatever GetCategories answered; -15 means
// there was no manager or no such store.
int CLandmark::GetCategories(qor::IList<qor::ILandmarkCategory>& list) const
{
    CLandmarkStoreMgr* manager = SDK::GetLandmarkService();
    CLandmarkStoreBase* store = manager ? manager->GetLandmarkStore(m_nLandmarkStoreId) : nullptr;
    if (!store)
        return -15;
    const int result = store->GetCategories(list, m_nLandmarkId);
    manager->ReleaseLandmarkStore(store);
    return result;
}

// Computes the integer pair on demand and caches it, although the method is const. A landmark that
// really lies at (0, 0) looks uncomputed and is converted again at each call, with the same
// result.
const pz::Vec2<int>& CLandmark::GetPosition() const
{
    // A pending position is the landmark's, (0, 0) included.
    if (!m_bPositionPending && m_Position.x == 0 && m_Position.y == 0)
        m_Position = qorTranslations::qor2pz(m_Coordinates);
    return m_Position;
}

// In the integer pair x is the longitude and y the latitude. The pair is kept, since both forms
// now agree, and the altitude is not touched.
void CLandmark::ConvertPosition() const
{
    m_Coordinates.SetLongitude(m_Position.x / kUnitsPerDegree);
    m_Coordinates.SetLatitude(m_Position.y / kUnitsPerDegree);
    m_bPositionPending = false;
}

void CLandmark::ResetCoordinates()
{
    m_Coordinates.Clear();
    m_Position = pz::Vec2<int>(0, 0);
    m_bPositionPending = false;
}

// Drops the coordinates together with the store id, so a position that is still needed has to be
// read before this call.
void CLandmark::ResetLandmarkStoreId()
{
    m_nLandmarkStoreId = -1;
    ResetCoordinates();
}

// Makes the held area one of the given kind and, when an area is given, copies its content in. An
// object already of that kind is reused and written in place, so anyone sharing the pointer sees
// the change. Without a given area its content stays as it is. A kind out of range changes
// nothing.
void CLandmark::SetGeographicArea(qor::EGeographicAreaType kind, const qor::IGeographicArea* area)
{
    if (!IsAreaKind(kind))
        return;
    if (!m_pArea || m_pArea->Type() != kind) {
        pz::shared_ptr<qor::IGeographicArea> fresh = NewArea(kind);
        // Without memory the held area stays, and takes no content of another kind.
        if (!fresh)
            return;
        m_pArea = std::move(fresh);
    }
    if (area)
        AssignArea(*m_pArea, *area, kind);
}

// The area interface is not itself the stream interface, so the pointer goes through the concrete
// class, where the compiler can find the right base. A new kind of area needs a case here as well
// as in NewArea, AssignArea and IsAreaKind.
pz::IStreamSerializable* CLandmark::GetGeographicAreaSerial() const
{
    if (!m_pArea)
        return nullptr;
    switch (m_pArea->Type()) {
    case qor::EGAT_Circle:
        return static_cast<CCircleGeographicArea*>(m_pArea.get());
    case qor::EGAT_Rectangle:
        return static_cast<CRectangleGeographicArea*>(m_pArea.get());
    case qor::EGAT_Polygon:
        return static_cast<CPolygonGeographicArea*>(m_pArea.get());
    case qor::EGAT_TilesCollection:
        return static_cast<CTileCollectionGeographicArea*>(m_pArea.get());
    }
    return nullptr;
}

CLandmark::CEntranceLocations* CLandmark::CreateEntranceLocations() { return new CEntranceLocations(); }

// Searches from the end, so of several items with the prefix the last one answers; SearchExtraInfo
// goes the other way and takes the first.
int CLandmark::FindVariables(const char16_t* prefix) const
{
    const int n = TextLength(prefix);
    for (int i = m_ExtraInfo.GetCount() - 1; i >= 0; --i)
        if (const qor::IString* item = m_ExtraInfo.GetItem(i))
            if (BeginsWith(*item, prefix, n))
                return i;
    return -1;
}

// One extra info item holds several variables, each a name followed directly by hexadecimal
// digits. With the name "id=", the item "vars:id=1f" gives 31. A missing item or name gives -1,
// and a name with no digits after it gives 0.
int CLandmark::GetCustomHexVar(const char16_t* prefix, const char16_t* name) const
{
    const int index = FindVariables(prefix);
    if (index < 0)
        return -1;
    const qor::IString& text = *m_ExtraInfo.GetItem(index);
    const int at = text.FindString(name, 0);
    if (at < 0)
        return -1;
    const char16_t* units = text.GetData();
    const int length = text.GetLength();
    uint32 value = 0;
    for (int i = at + TextLength(name); i < length; ++i) {
        const int digit = HexDigit(units[i]);
        // The value ends at the first unit that is no hexadecimal digit, so nothing else separates
        // it from the next name. A name must therefore not begin with such a digit: "c=" written
        // after "id=1f" makes "id=1fc=", and id would read as 508 instead of 31.
        if (digit < 0)
            break;
        value = value * 16u + static_cast<uint32>(digit);
    }
    return static_cast<int>(value);
}

// Cuts the variable's old text out of the item and appends the new one, so a changed variable
// moves to the end. With kAbsentHexVar nothing is appended, which removes the variable. The prefix
// item is created first when there is none.
bool CLandmark::SetCustomHexVar(const char16_t* prefix, const char16_t* name, unsigned int value)
{
    int index = FindVariables(prefix);
    if (index < 0) {
        // Without memory for the string there is nowhere to keep the value.
        if (m_ExtraInfo.AppendItem(CString(prefix, -1)) != 0)
            return true;
        index = m_ExtraInfo.GetCount() - 1;
    }
    qor::IString* text = m_ExtraInfo.GetItemAccess(index);
    if (!text)
        return true;
    const int nameLength = TextLength(name);
    const int at = text->FindString(name, 0);
    // The item begins with the prefix, so a match at 0 lies there and is not cut out.
    if (at > 0) {
        const char16_t* units = text->GetData();
        const int length = text->GetLength();
        // The cut takes in the name and all digits after it, however many the old value had.
        int end = at + nameLength;
        while (end < length && HexDigit(units[end]) >= 0)
            ++end;
        text->Remove(at, end - at);
    }
    if (value != kAbsentHexVar) {
        // Lowercase digits, most significant first, without leading zeros.
        char16_t digits[8];
        int count = 0;
        do {
            // Digits fill the buffer from its end: 0x1f puts 'f' at index 7 and '1' at index 6,
            // and with count 2 the text starts at digits + 6. The loop body runs once even for 0,
            // which is written as "0".
            digits[7 - count++] = u"0123456789abcdef"[value & 0xFu];
            value >>= 4;
        } while (value != 0);
        text->AppendString(name, nameLength);
        text->AppendString(digits + 8 - count, count);
    }
    return true;
}

// Returns what follows the key in the first item that begins with it. An item equal to the key and
// no item at all both give empty text, so the caller cannot tell them apart.
CString CLandmark::SearchExtraInfo(const char16_t* key) const
{
    const int n = TextLength(key);
    for (int i = 0, count = m_ExtraInfo.GetCount(); i < count; ++i)
        if (const qor::IString* item = m_ExtraInfo.GetItem(i))
            if (BeginsWith(*item, key, n))
                return CString(item->GetData() + n, item->GetLength() - n);
    return CString();
}

// Adds up the object and the storage of its texts, address and contact info. What the area, the
// entrance object and the track data allocate is not in the sum.
int CLandmark::MemorySize() const
{
    unsigned size = sizeof(CLandmark) + m_Name.AllocMemSize() + m_Description.AllocMemSize() + m_Author.AllocMemSize();
    for (int i = 0, n = m_ExtraInfo.GetCount(); i < n; ++i) {
        const qor::IString* item = m_ExtraInfo.GetItem(i);
        if (const auto* own = dynamic_cast<const CString*>(item))
            size += own->AllocMemSize();
        else if (item)
            // A string the SDK did not make: its units and terminator.
            size += static_cast<unsigned>(item->GetLength() + 1) * sizeof(char16_t);
    }
    size += m_Address.MemorySize() + m_ContactInfo.MemorySize();
    return static_cast<int>(size);
}

void CLandmark::CopyText(CString& target, const qor::IString& text) { target.Assign(text); }

// ---- the stored bodies

namespace {

// The leading pair of the body this engine writes, and that of the oldest layout.
constexpr uint32 kBodyVersion = 2, kBodyRevision = 1;
constexpr uint32 kRectangleBodyVersion = 0;

// The id under which the icon service finds the icon again; 0xFFFFFFFF without a service.
uint32 StoredIconId(const icon::CIconContainer& held)
{
    // The service may not exist yet or any more, so it is checked at each call.
    icon::Service* service = icon::Service::m_Self;
    return service ? service->GetDeducibleIconId(held) : icon::kNoIconUid;
}

} // namespace

// Writes one byte for the count, then for each entry a type byte and its coordinates; LoadFrom
// expects just this.
bool CLandmark::CEntranceLocations::SaveTo(pz::Stream& stream) const
{
    // A wrapped count would leave every later field of the body where no reader looks for it.
    if (m_Entries.size() > size_t(kMaxStoredEntries))
        return false;
    if (!stream.Write(static_cast<unsigned char>(m_Entries.size())))
        return false;
    for (const TEntranceLocation& entry : m_Entries)
        if (!stream.Write(static_cast<unsigned char>(entry.m_Type)) || !entry.m_Coordinates.SaveTo(stream))
            return false;
    return true;
}

bool CLandmark::CEntranceLocations::LoadFrom(pz::Stream& stream)
{
    // Old entries go before anything is read. When the stream ends early, the entries read until
    // then stay, the last possibly incomplete, and only the false result tells.
    m_Entries.clear();
    unsigned char count = 0;
    if (!stream.Read(count))
        return false;
    for (unsigned i = 0; i < count; ++i) {
        const size_t before = m_Entries.size();
        m_Entries.push_back(TEntranceLocation{qor::EEntranceLocationType(0), CCoordinates()});
        if (m_Entries.size() == before)
            return false;
        TEntranceLocation& entry = m_Entries.back();
        unsigned char type = 0;
        if (!stream.Read(type))
            return false;
        entry.m_Type = qor::EEntranceLocationType(type);
        if (!entry.m_Coordinates.LoadFrom(stream))
            return false;
    }
    return true;
}

// Writes version pair, extra icon id, altitude, area kind and content, address, author, contact
// info, entrances and extra info, in that order. ReadBody must change along with it, and a new
// layout needs a new version pair. Failure can come midway and leave a partly written stream,
// which the caller has to discard.
bool CLandmark::WriteBody(pz::Stream& stream) const
{
    if (!pz::WriteVarInt_Unsigned(stream, kBodyVersion) || !pz::WriteVarInt_Unsigned(stream, kBodyRevision))
        return false;
    if (!stream.Write(StoredIconId(m_ExtraIcon)))
        return false;
    // The altitude alone: latitude and longitude have columns of their own.
    if (!stream.Write(ToScaledValue(m_Coordinates.GetAltitude())))
        return false;
    // A landmark without an area cannot be stored: the missing serializer fails the write after
    // the kind is out.
    const pz::IStreamSerializable* area = GetGeographicAreaSerial();
    if (!pz::WriteVarInt_Unsigned(stream, static_cast<uint32>(m_pArea ? m_pArea->Type() : 0)) || !area ||
        !area->SaveTo(stream))
        return false;
    if (!m_Address.SaveTo(stream) || !WriteCompressedString(stream, m_Author) || !m_ContactInfo.SaveTo(stream))
        return false;
    // Having no entrance object is written as a count of 0, so the reader needs no separate flag
    // for it.
    if (m_pEntrances) {
        if (!m_pEntrances->SaveTo(stream))
            return false;
    } else if (!stream.Write(static_cast<unsigned char>(0))) {
        // The block of an empty entrance object.
        return false;
    }
    const int count = m_ExtraInfo.GetCount();
    if (!pz::WriteVarInt_Unsigned(stream, static_cast<uint32>(count)))
        return false;
    for (int i = 0; i < count; ++i) {
        // Any string, the SDK's or not, travels as its text.
        const qor::IString* item = m_ExtraInfo.GetItem(i);
        if (!WriteCompressedString(stream, item ? item->GetData() : nullptr, item ? item->GetLength() : 0))
            return false;
    }
    return true;
}

// Reads into what the landmark already holds: extra info strings are appended, and entrances stay
// when the stored block is empty, so start from a fresh or reset landmark. Members read before a
// failure keep their new values.
bool CLandmark::ReadBody(pz::Stream& stream)
{
    uint32 version = 0, revision = 0;
    if (!pz::ReadVarInt_Unsigned(stream, version) || !pz::ReadVarInt_Unsigned(stream, revision))
        return false;
    // In the layout with version 0 and revision 1 the rectangle follows directly, with no icon id,
    // altitude or area kind before it. From the address on, all layouts are read alike.
    if (version == kRectangleBodyVersion && revision == kBodyRevision) {
        SetGeographicArea(qor::EGAT_Rectangle, nullptr);
        // Without memory for a rectangle the held area is another kind, which cannot read one.
        if (!m_pArea || m_pArea->Type() != qor::EGAT_Rectangle || !GetGeographicAreaSerial()->LoadFrom(stream))
            return false;
    } else {
        // Only the pair 2 and 1 carries an icon id. Any other pair, apart from the one handled
        // above, is read as the same layout without it.
        if (version == kBodyVersion && revision == kBodyRevision) {
            uint32 iconId = 0;
            if (!stream.Read(iconId))
                return false;
            // No icon of that id leaves the extra icon empty.
            m_ExtraIcon.SetIcon(SDK::CreateIconFromIconUid(iconId, false));
        }
        int altitude = 0;
        if (!stream.Read(altitude))
            return false;
        // Only the altitude is set, leaving latitude and longitude to whoever fills them from
        // elsewhere.
        m_Coordinates.SetAltitude(FromScaledValue(altitude));
        uint32 kind = 0;
        if (!pz::ReadVarInt_Unsigned(stream, kind))
            return false;
        // A kind outside 1 to 4 keeps the area held, and its form is read into it.
        const bool known = IsAreaKind(static_cast<int>(kind));
        if (known)
            SetGeographicArea(static_cast<qor::EGeographicAreaType>(kind), nullptr);
        pz::IStreamSerializable* area = GetGeographicAreaSerial();
        // The kind is compared again because SetGeographicArea keeps the old area when a new one
        // cannot be made, and that one would misread the bytes of another kind.
        if (!area || (known && m_pArea->Type() != static_cast<int>(kind)) || !area->LoadFrom(stream))
            return false;
    }
    if (!m_Address.LoadFrom(stream) || !ReadCompressedString(stream, m_Author) || !m_ContactInfo.LoadFrom(stream))
        return false;
    // Loading into a local list first means that an empty block creates no entrance object on the
    // landmark.
    CEntranceLocations entrances;
    if (!entrances.LoadFrom(stream))
        return false;
    if (entrances.GetCount() > 0) {
        qor::IEntranceLocations* own = GetEntrancesAccess();
        if (!own || !own->Assign(entrances))
            return false;
    }
    uint32 count = 0;
    if (!pz::ReadVarInt_Unsigned(stream, count))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        qor::IString* item = m_ExtraInfo.AddItem(-1);
        if (!item)
            return false;
        // A string of the SDK's own class is read in place; one of another class gets its text
        // through the local copy below.
        CString* own = dynamic_cast<CString*>(item);
        CString text;
        const bool read = ReadCompressedString(stream, own ? *own : text);
        if (!read) {
            // A string not read is none of the landmark's.
            m_ExtraInfo.RemoveItem(m_ExtraInfo.GetCount() - 1);
            return false;
        }
        if (!own)
            item->Assign(text);
    }
    return true;
}

// ---- a category's body: version u8 0 | icon's deduced id u32

bool CLandmarkCategory::WriteBody(pz::Stream& stream) const
{
    // The && stops after a failed version byte, so no icon id is written without one.
    return stream.Write(static_cast<unsigned char>(0)) && stream.Write(StoredIconId(m_Icon));
}

// Unlike a landmark's body, which accepts unfamiliar version pairs, this one refuses every version
// but 0 and leaves the icon as it was.
bool CLandmarkCategory::ReadBody(pz::Stream& stream)
{
    unsigned char version = 0;
    if (!stream.Read(version))
        return false;
    if (version != 0) {
        pz::System::Assert(false, "false", PZ_FUNC_NAME, "Src/Engine/Src/ApiImpl/LandmarkImpl", 778);
        return false;
    }
    uint32 iconId = 0;
    if (!stream.Read(iconId))
        return false;
    // The id as it is, 0xFFFFFFFF too: the icon service answers for it when the icon is drawn.
    m_Icon.SetIcon(new icon::IconImpl(iconId));
    return true;
}

} // namespace qorImpl
