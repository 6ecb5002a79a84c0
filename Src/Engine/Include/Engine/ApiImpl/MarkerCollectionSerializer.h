#pragma once
// The reader of a marker collection message (the top-level record of a marker collection file):
//   1 int32 marker kind, 2 text name (UTF-8, kept as UTF-16), 3 marker record, repeated
// Every marker record is read into the reader's current marker, a new marker made when the message
// starts. What a marker record holds (its own fields, parts and render settings) is read by the
// marker item functions, which come with the markers and marker collections; until then they pass
// the record over.
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <API/Marker.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Serialization/NestedDecoders.h>

namespace qorImpl {

class TDeserializer {
public:
    explicit TDeserializer(pz::shared_ptr<CMarkerCollectionCore> core);
    virtual ~TDeserializer();
    TDeserializer(const TDeserializer&) = delete;
    TDeserializer& operator=(const TDeserializer&) = delete;

    // The top-level record's hooks: false when no marker can be made (the decoding fails).
    bool begin(bool& skip);
    bool map(pz::StructDecoder& d);
    // Gives the core the record's kind and name.
    bool end();

    // The marker being read; null before the first message.
    qor::IMarker* GetCurrentMarker() const { return m_pCurrent; }

protected:
    // The marker item functions, called per marker record with the current marker.
    virtual bool BeginMarker(qor::IMarker& marker, bool& skip) { return (void)marker, (void)skip, true; }
    virtual bool MapMarker(pz::StructDecoder& d, qor::IMarker& marker) { return (void)d, (void)marker, true; }
    virtual bool EndMarker(qor::IMarker& marker) { return (void)marker, true; }

private:
    pz::shared_ptr<CMarkerCollectionCore> m_pCore;
    qor::IMarker* m_pCurrent = nullptr;
    int32 m_Type = 0;
    pz::StringW m_Name;
};

} // namespace qorImpl
