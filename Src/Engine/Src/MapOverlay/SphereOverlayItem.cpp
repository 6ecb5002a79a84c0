/*
 * Presents one feature of an overlay tile as an item on the map and hands out its preview data.
 * The facts come from the feature's tile data; the manager is locked anew in each call that needs
 * it, and a call that finds it gone returns an empty or error result. Position, name and
 * directions are built in buffers of the manager that its items share, so a pointer into them
 * holds only until another call fills the same buffer. Preview data has two forms: JSON, which
 * goes into the preview URL, and a parameter list, from which the extended data request takes its
 * entity id.
 */
#include <Engine/MapOverlay/SphereOverlaysMgr.h>

#include <Engine/ApiImpl/ParametersImpl.h>
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/YajlGen.h>
#include <Platform/Utils/System.h>

namespace {

using TItemData = CSphereOverlaysMgr::TItemData;

// The three texts of pair i, false when any of them is missing.
bool PairAt(const TItemData& data, uint32 i, pz::StringA& placeholder, pz::StringA& key, pz::StringA& value)
{
    // Stops at the first missing text, so after false the later outputs are not filled and the
    // callers skip the pair.
    return data.GetKeyPlaceholderAtIdx(i, placeholder) && data.GetKeyStringAtIdx(i, key) &&
           data.GetValStringAtIdx(i, value);
}

// A number for the preview parameters: a sign or a digit, then digits with at most one point
// (a lone sign is the number 0). isFloat tells whether the point is there.
bool IsPreviewNumber(const pz::StringA& text, bool& isFloat)
{
    // "-12.5" is a number with a point and "42" one without; "1.2.3" fails at its second point,
    // ".5" at its first character, and an empty text at once. isFloat means something only when
    // the result is true, as "1.x" sets it before failing.
    const char* p = text.GetPtr();
    isFloat = false;
    if (!(*p == '+' || *p == '-' || (*p >= '0' && *p <= '9')))
        return false;
    // The first character has passed already, so the loop starts at the second; a sign further on
    // is refused.
    for (++p; *p; ++p) {
        if (*p == '.' && !isFloat)
            isFloat = true;
        else if (*p < '0' || *p > '9')
            return false;
    }
    return true;
}

// The feature's tile data and provider both still live.
bool ParentAlive(const pz::shared_ptr<TItemData>& data)
{
    return data && data->GetParent().first && data->GetParent().second;
}

} // namespace

CSphereOverlaysMgr::COnlineOverlayItem::COnlineOverlayItem(const pz::shared_ptr<IOverlayManagerBase>& manager,
                                                           pz::shared_ptr<TItemData> data)
    : IOverlayIcon(manager), m_data(std::move(data))
{
    // Tests the member, because the parameter has been moved from by now. The methods check m_data
    // again themselves and do not lean on the assertion.
    const bool overlayData = bool(m_data);
    PZ_ASSERT(overlayData);
}

// An item without data gives 0.
int CSphereOverlaysMgr::COnlineOverlayItem::GetUid() const { return m_data ? int(m_data->GetFeatureId()) : 0; }

qorImpl::CCoordinates CSphereOverlaysMgr::COnlineOverlayItem::GetPosition() const
{
    const pz::shared_ptr<CSphereOverlaysMgr> manager = LockManager();
    // The largest int in both coordinates says that there is no position; 0, 0 would be a real
    // place. Callers must be ready for it.
    if (!manager || !m_data)
        return qorImpl::CCoordinates(2147483647.0, 2147483647.0, 0.0);
    manager->m_itemPosition = qorImpl::CCoordinates(m_data->GetCentreCoord(), 0.0);
    return manager->m_itemPosition;
}

// The text passes through m_itemName, which GetPreviewUrl uses as well, so the returned string is
// made from the buffer before anything else can fill it. A missing label gives an empty name.
pz::StringW CSphereOverlaysMgr::COnlineOverlayItem::GetName() const
{
    const pz::shared_ptr<CSphereOverlaysMgr> manager = LockManager();
    if (!manager || !m_data)
        return pz::StringW();
    const char16_t* label = m_data->GetLabelText();
    manager->m_itemName.Assign(label ? label : u"", -1);
    return pz::StringW(manager->m_itemName.GetData());
}

// Null unless the feature has an "eStrTowards" pair, whose value is the angle in degrees. The
// result points into the manager: read it before asking another item, and keep the manager alive
// meanwhile.
const TOverlayDirections* CSphereOverlaysMgr::COnlineOverlayItem::GetDirections() const
{
    const pz::shared_ptr<CSphereOverlaysMgr> manager = LockManager();
    uint32 towards = 0;
    if (!manager || !m_data || !m_data->GetKeyPlaceholderIdx(pz::StringA("eStrTowards"), towards))
        return nullptr;
    pz::StringA value;
    m_data->GetValStringAtIdx(towards, value);
    TOverlayDirections& directions = manager->m_itemDirections;
    directions.count = 1;
    directions.angle[0] = float(value.ToFloat());
    pz::StringA bothWays, driving;
    uint32 drivingIdx = 0;
    // The item counts for both directions when its driving direction has exactly the text that
    // "eStrBothWays" translates to. If any of these texts is missing, the single angle stands.
    if (m_data->TranslatePlaceholder(pz::StringA("eStrBothWays"), bothWays) &&
        m_data->GetKeyPlaceholderIdx(pz::StringA("eStrDrivingDirection"), drivingIdx) &&
        m_data->GetValStringAtIdx(drivingIdx, driving) && driving.Compare(bothWays.GetPtr()) == 0) {
        directions.count = 2;
        // Turns the angle around and keeps it from going negative: 270 gives 90, while 90 gives
        // -90 and then 270.
        float opposite = directions.angle[0] - 180.0f;
        if (opposite < 0)
            opposite += 360.0f;
        directions.angle[1] = opposite;
    }
    return &directions;
}

const dp::COverlayDataProvider::COverlayIcon* CSphereOverlaysMgr::COnlineOverlayItem::GetIcon() const
{
    return m_data ? m_data->GetIcon() : nullptr;
}

pz::StringW CSphereOverlaysMgr::COnlineOverlayItem::GetPreviewUrl(const qor::SizeType<int>& size) const
{
    const pz::shared_ptr<CSphereOverlaysMgr> manager = LockManager();
    // An info of another type has no URL template, so the URL is empty then, as it is without a
    // manager.
    auto* description = manager ? dynamic_cast<CSphereOverlayInfo*>(manager->m_info) : nullptr;
    if (!description)
        return pz::StringW();
    // Every call makes the template anew from the overlay's info, which a new dataset may change.
    description->m_urlTemplate = pz::make_shared<CUrlTemplate>();
    const pz::StringA& previewUrl = description->m_decode.GetOverlayInfo().m_previewUrl;
    // A preview URL that the template does not accept drops the template, and the result is then
    // empty.
    if (description->m_urlTemplate && !previewUrl.IsEmpty() && !description->m_urlTemplate->Set(previewUrl))
        description->m_urlTemplate.reset();
    // Emptied first: the buffer may still hold a name or an earlier URL, which would otherwise be
    // returned when no URL can be made.
    manager->m_itemName.Assign(u"", 0);
    if (description->m_urlTemplate) {
        qorImpl::CString document;
        GetPreviewData(document, qor::EPreviewDataType(0));
        pz::BinMem bytes;
        // Converted to UTF-8 before the Base64 step, so the length written is in bytes and not in
        // characters of the wide text.
        const pz::StringA utf8(document.GetData());
        bytes.Write(utf8.GetPtr(), utf8.GetLength());
        const uint32 providerId = manager->m_provider ? uint32(manager->m_provider->GetSourceId()) : 6u;
        pz::StringW url;
        // The Base64 text goes in as it is: the template encodes its placeholders' values.
        if (description->m_urlTemplate->PrepareUrl(url, providerId, description->m_uid, pz::StringW(bytes.ToBase64()),
                                                   size))
            manager->m_itemName.Assign(url.GetPtr(), -1);
    }
    return pz::StringW(manager->m_itemName.GetData());
}

// Writes {"parameters":{"id":…,"keyvals":[{"key":…,"name":…,"value":…}]}}. A feature whose tile
// data or provider is gone gives -39, a type other than 0 gives -15, and both leave out untouched.
int CSphereOverlaysMgr::COnlineOverlayItem::GetPreviewData(qor::IString& out, qor::EPreviewDataType type) const
{
    if (!ParentAlive(m_data))
        return -39;
    if (int(type) != 0)
        return -15;
    pz::BinMem document;
    {
        // Nothing here closes a map or array by a call: the generators end with their scopes, pair
        // at each turn of the loop and the others at the end of this block. The buffer is
        // therefore read only after the block.
        pz::YajlGen gen;
        if (!gen.Create(document, false))
            return 0;
        pz::YajlGen root = gen.map();
        root.set("parameters");
        pz::YajlGen parameters = root.map();
        parameters.set("id");
        parameters.integer(long(m_data->GetFeatureId()));
        parameters.set("keyvals");
        pz::YajlGen keyvals = parameters.array();
        const uint32 count = m_data->GetKeyValueCount();
        for (uint32 i = 0; i < count; ++i) {
            pz::StringA placeholder, key, value;
            if (!PairAt(*m_data, i, placeholder, key, value))
                continue;
            pz::YajlGen pair = keyvals.map();
            pair.set("key");
            // The placeholder goes under "key" and the key text under "name"; the parameter list
            // splits them the same way.
            pair.set(placeholder.GetPtr());
            pair.set("name");
            pair.set(key.GetPtr());
            pair.set("value");
            pair.set(value.GetPtr());
        }
    }
    out.Assign(reinterpret_cast<const char*>(document.GetBuffer()), int(document.GetSize()));
    return 0;
}

// The same content as the JSON form, but with typed values: "42" becomes an integer, "4.5" a float
// and "A4" stays text. Pairs with a missing text are left out here too.
int CSphereOverlaysMgr::COnlineOverlayItem::GetPreviewData(qor::IList<qor::IParameter>& out) const
{
    if (!ParentAlive(m_data))
        return -39;
    const qorImpl::CString idKey("id", -1);
    const qorImpl::CString noName;
    // The feature id must come first, since GetPreviewExtendedData lets a later "id" replace it.
    out.AppendItem(qorImpl::CParameter(idKey, int64_t(m_data->GetFeatureId()), &noName));
    const uint32 count = m_data->GetKeyValueCount();
    for (uint32 i = 0; i < count; ++i) {
        pz::StringA placeholder, key, value;
        if (!PairAt(*m_data, i, placeholder, key, value))
            continue;
        const qorImpl::CString keyText(placeholder.GetPtr(), -1);
        const qorImpl::CString name(key.GetPtr(), -1);
        bool isFloat = false;
        if (IsPreviewNumber(value, isFloat)) {
            if (isFloat)
                out.AppendItem(qorImpl::CParameter(keyText, value.ToFloat(), &name));
            else
                // The integer reader takes no '+': "+5" is read from after it.
                out.AppendItem(qorImpl::CParameter(
                    keyText, int64_t(value.ToLargeInt(value.GetPtr()[0] == '+' ? 1u : 0u, 0)), &name));
        } else {
            out.AppendItem(qorImpl::CParameter(keyText, qorImpl::CString(value.GetPtr(), -1), &name));
        }
    }
    return 0;
}

// An item whose manager is gone offers none.
bool CSphereOverlaysMgr::COnlineOverlayItem::HasPreviewExtendedData() const
{
    const pz::shared_ptr<CSphereOverlaysMgr> manager = LockManager();
    return manager && manager->HasPreviewExtendedData();
}

// Reads the item's own parameters to find the entity id, then leaves the request to the manager.
// -4 means that the manager is gone or offers no extended data; an error from GetPreviewData, such
// as -39, is passed on.
int CSphereOverlaysMgr::COnlineOverlayItem::GetPreviewExtendedData(qor::IList<qor::IParameter>& out,
                                                                   qor::Listener<qor::IProgressListener> listener) const
{
    const pz::shared_ptr<CSphereOverlaysMgr> manager = LockManager();
    if (!manager || !manager->HasPreviewExtendedData())
        return -4;
    qorImpl::TParameterList parameters;
    const int read = GetPreviewData(parameters);
    if (read != 0)
        return read;
    int64 entityId = 0;
    for (int i = 0; i < parameters.GetCount(); ++i) {
        const qor::IParameter* parameter = parameters.GetItem(i);
        // The last "id" wins: a feature's own "id" pair comes after the feature id.
        if (parameter && parameter->GetKey().CompareCaseSensitive("id") == 0)
            entityId = parameter->GetValueAsLargeInteger();
    }
    return manager->GetPreviewExtendedData(entityId, out, listener);
}

// 0 when the manager or its info is missing, which a caller cannot tell from a real priority of 0.
int CSphereOverlaysMgr::COnlineOverlayItem::GetPriority() const
{
    const pz::shared_ptr<CSphereOverlaysMgr> manager = LockManager();
    const qor::IOverlayInfo* description = manager ? manager->m_info : nullptr;
    return description ? int(description->GetPriority()) : 0;
}

// Without data the symbol sits at 0, 0, unlike the item, which reports the largest int.
pz::Vec2<int> CSphereOverlaysMgr::COverlaySymbol::GetPos() const
{
    return m_data ? m_data->GetCentreCoord() : pz::Vec2<int>(0, 0);
}

// The label is passed on as the data gives it, without the null check that GetName makes. The
// pointer is not a copy, so the symbol's data must outlive its use.
const char16_t* CSphereOverlaysMgr::COverlaySymbol::GetText() const { return m_data ? m_data->GetLabelText() : u""; }
