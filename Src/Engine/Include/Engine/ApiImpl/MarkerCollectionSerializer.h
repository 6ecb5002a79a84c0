#pragma once
// The marker collection file format, written and read in the struct codec's wire format.
//
// Collection message (top level):   1 zig-zag marker type, 2 text name (UTF-8), 3 marker, repeated
//   marker:                         1 text name (UTF-8 as stored), 2 part, repeated, 3 marker settings
//   part:                           1 coordinate blob: uint32 count n, then n pairs of int32 x, y (LE)
// Collection settings message (top level): the seventeen fields of a MarkerCollectionRenderSettings.
// A collection record is both messages, each behind its 64-bit little-endian byte length.
//
// Writers emit fields in table order and every settings field; readers take any order and pass
// over unknown fields. Images travel as icon ids.
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <API/MarkerCollectionRenderSettings.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Serialization/NestedDecoders.h>

#include <cstdint>

namespace qorImpl {

// The id an image is stored as: the icon service's deducible id, 0xFFFFFFFF when none can be
// given; an unset image keeps its "unset" id so that it reads back unset.
uint32_t StoredIconIdOf(const qor::Image& image);

class TSerializer {
public:
    // One collection message at out's position; per-marker settings only with withMarkerSettings.
    // False when any write fails (out then holds an incomplete message).
    static bool Serialize(const CMarkerCollectionCore& core, pz::BinMem& out, bool withMarkerSettings);
};

class TSettingsSerializer {
public:
    // One collection settings message at out's position; false when any write fails.
    static bool Serialize(const qor::MarkerCollectionRenderSettings& settings, pz::BinMem& out);
};

// Decodes one collection message into a core: each marker message becomes a new marker (a new
// core, so a new id) appended to it.
class TDeserializer {
public:
    explicit TDeserializer(pz::shared_ptr<CMarkerCollectionCore> core);
    virtual ~TDeserializer();
    TDeserializer(const TDeserializer&) = delete;
    TDeserializer& operator=(const TDeserializer&) = delete;

    // The top-level record's hooks; false fails the decoding.
    bool begin(bool& skip);
    bool map(pz::StructDecoder& d);
    bool end();

    // After the message: whether the core holds per-marker settings (read now or held before).
    bool IsSketches() const { return m_bSketches; }
    // Whether the message itself held per-marker settings.
    bool ReadMarkerSettings() const { return m_bReadSettings; }

protected:
    // One marker message: a new marker, its fields and parts, and its end (area, settings, append).
    virtual bool BeginMarker(bool& skip);
    virtual bool MapMarker(pz::StructDecoder& d);
    virtual bool EndMarker();

private:
    bool EndPart();

    pz::shared_ptr<CMarkerCollectionCore> m_pCore;
    int32 m_Type = 0;
    pz::StringW m_Name;
    bool m_bSketches = false;
    bool m_bReadSettings = false;
    // The marker being read.
    pz::shared_ptr<CMarkerCore> m_pMarker;
    pz::BinMem m_Blob;
    qor::MarkerRenderSettings m_Settings;
    uint32 m_IconId = 0;
    uint32 m_Colors[4] = {};
    bool m_bSettingsPresent = false;
    // The ids of the markers that got settings, for the adjustment at the end.
    pz::vector<int64_t> m_SettingsIds;
};

// Decodes one collection settings message into target; absent fields keep target's values.
class TSettingsDeserializer {
public:
    explicit TSettingsDeserializer(qor::MarkerCollectionRenderSettings& target) : m_Target(target) {}

    bool begin(bool& skip);
    bool map(pz::StructDecoder& d);
    bool end();

private:
    qor::MarkerCollectionRenderSettings& m_Target;
    // The four icon ids, wider than the wire's so that an absent one can be told apart.
    unsigned long m_Ids[4] = {};
    // The five colours as their 32-bit values, starting from the target's.
    uint32 m_Colors[5] = {};
};

} // namespace qorImpl
