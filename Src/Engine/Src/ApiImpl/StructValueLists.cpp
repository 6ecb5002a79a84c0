#include <Engine/ApiImpl/StructValueLists.h>
#include <API/Coordinates.h>
#include <Timezone/SolutionDecoder.h>

namespace qorImpl {

void NameStoreMarker(qor::StoreLocation& location, const char* name, qor::String& scratch)
{
    qor::IMarker* marker = location.get();
    // A private copy: get() copies first should the marker have kept a share of the last name.
    qor::IString* text = scratch.get();
    if (!marker || !text)
        return;
    const int assigned = text->Assign(name ? name : "", -1);
    qor::RecordResult(assigned);
    if (assigned >= 0)
        qor::RecordResult(marker->SetName(*text));
}

bool CStoreLocationReader::AddTo(pz::StructDecoder& parent, uint32 field, TStoreLocations& out)
{
    CStoreLocationReader* self = this;
    return parent.add_struct_array<TStoreLocations>(
        field, out, [self](pz::StructDecoder& d, TStoreLocations::iterator it) { return self->Map(d, it); },
        [self](TStoreLocations::iterator it) { return self->End(it); },
        [self](TStoreLocations::iterator it, bool& skip) { return self->Begin(it, skip); });
}

bool CStoreLocationReader::Begin(TStoreLocations::iterator, bool&)
{
    m_Latitude = 0.0;
    m_Longitude = 0.0;
    m_Name.SetString("");
    m_Text.SetString("");
    return true;
}

bool CStoreLocationReader::Map(pz::StructDecoder& d, TStoreLocations::iterator it)
{
    return d.add(1, pz::StructDecoder::PCastVal<uint64, int64_t>(it->identifier)) && d.add<double>(2, m_Longitude) && d.add<double>(3, m_Latitude) &&
           d.add<pz::StringA>(4, m_Name) && d.add<int32>(5, it->number) && d.add<pz::StringA>(6, m_Text);
}

bool CStoreLocationReader::End(TStoreLocations::iterator it)
{
    const char* text = m_Text.GetPtr() ? m_Text.GetPtr() : "";
    if (qor::IMarker* marker = it->get()) {
        const qor::Coordinates point(m_Latitude, m_Longitude, 0.0);
        if (point.getConst())
            qor::RecordResult(marker->AddCoordinate(*point, -1, 0));
    }
    NameStoreMarker(*it, m_Name.GetPtr(), m_MarkerName);
    if (qor::IString* own = it->text.get())
        qor::RecordResult(own->Assign(text, -1));
    return true;
}

} // namespace qorImpl

namespace pz {

// The instances over the API's values.
template class _CBStructArrayDecoder<qorImpl::TStringVector>;
template class _CBStructArrayDecoder<qorImpl::TStoreLocations>;
template class _CBStructDecoder<qor::MarkerRenderSettings>;
template class _CBStructArrayDecoder<pz::vector<tarnwick::timezone::TimezoneInfo>>;
template class _CBMainStructDecoderRef<tarnwick::timezone::SolutionDecoder>;

} // namespace pz
