/*
 * Describes to the struct decoder how the store locator's replies map onto the engine's data, by
 * field number. Each reply offers begin to prepare a record and map to bind its fields; the query
 * reply adds end to finish one location and step to the next. Names arrive in scratch strings that
 * are reused from record to record and so are cleared before each.
 */
#include <Engine/ApiImpl/StoreLocatorReplies.h>

#include <Platform/IO/Log.h>

namespace qorImpl {

bool CStoreCreationReply::begin(bool&) { return true; }

bool CStoreCreationReply::map(pz::StructDecoder& d) { return d.add<pz::StringA>(1, m_Text); }

bool CStoreQueryReply::begin(bool& skip)
{
    // Without this, a record that lacks field 5 would take over the name of the one before.
    m_Name.SetString("");
    if (m_Index < m_Locations.size())
        return true;
    // One line per reply: a hostile reply could hold any number of records.
    if (m_Ignored++ == 0)
        pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "E")
            .LogA("<%s> more records than the request's %u locations: the rest are ignored", "CStoreQueryReply",
                  unsigned(m_Locations.size()));
    skip = true;
    return true;
}

bool CStoreQueryReply::map(pz::StructDecoder& d)
{
    // In range for a record that begin let through, since it skips records once m_Index reaches
    // the number of locations.
    qor::StoreLocation& location = m_Locations[m_Index];
    return d.add<pz::StringA>(1, m_Text) &&
           d.add(2, pz::StructDecoder::PCastVal<uint64, int64_t>(location.identifier)) &&
           d.add<pz::StringA>(5, m_Name) && d.add<int32>(6, location.number);
}

// Records are matched to locations by position: the first fills entry 0, the next entry 1. The
// index therefore moves only after the marker has been named.
bool CStoreQueryReply::end()
{
    NameStoreMarker(m_Locations[m_Index], m_Name.GetPtr(), m_MarkerName);
    ++m_Index;
    return true;
}

bool CStoreAreasReply::begin(bool&) { return true; }

bool CStoreAreasReply::map(pz::StructDecoder& d)
{
    return d.add<pz::StringA>(1, m_Text) && m_Reader.AddTo(d, 2, m_Locations) && d.add<uint64>(3, m_Value);
}

bool CStoreConfigurationReply::begin(bool&) { return true; }

bool CStoreConfigurationReply::map(pz::StructDecoder& d)
{
    // The text of each language is decoded into m_Language, then assigned to the entry's own
    // string if it has one. The last callback empties the scratch string for the next entry.
    return d.add<pz::StringA>(1, m_Text) &&
           d.add_struct_array<TStoreLanguages>(
               2, m_Languages,
               [this](pz::StructDecoder& e, TStoreLanguages::iterator it) {
                   return e.add<pz::StringA>(1, m_Language) && e.add<uint64>(2, it->number);
               },
               [this](TStoreLanguages::iterator it) {
                   if (qor::IString* own = it->text.get())
                       qor::RecordResult(own->Assign(m_Language.GetPtr() ? m_Language.GetPtr() : "", -1));
                   return true;
               },
               [this](TStoreLanguages::iterator, bool&) {
                   m_Language.SetString("");
                   return true;
               });
}

} // namespace qorImpl
