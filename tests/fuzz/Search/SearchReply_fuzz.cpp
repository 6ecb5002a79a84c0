// Any bytes as an online search reply: byte 0 picks where the rest is cut into two chunks, which
// go through the location engine's Load, then the end call. Decoding must end on any input, every
// record holds no more attributes than its count, the result contour's part ends never pass its
// points, and a reply that ends whole decodes from the two chunks as from one.
#include "support/FuzzPlatform.h"

#include <Platform/Serialization/StructDecoder.h>
#include <Search/LocationEngine.h>

#include <cstdint>
#include <string>

using qorfuzz::Check;

namespace {

// An engine with its result holder and run record but no map.
class ReplyEngine : public CLocationEngine {
public:
    ReplyEngine()
    {
        m_pSearchResults = new CSearchResults();
        m_pSearchInfo = new TLocationSearchInfo();
    }
    const pz::deque<TLocationData>& Results() const { return m_pSearchResults->m_locations; }
    const TContour& Contour() const { return m_pSearchResults->m_contour; }
    const TLocationSearchInfo& Info() const { return *m_pSearchInfo; }
    // The reply's end key has come (the item in progress of a cut reply may hold a part of a text).
    bool Complete() const { return m_pSearchDecoder && m_pSearchDecoder->state() == pz::StructDecoder::Finished; }
};

struct Outcome {
    bool ok = true;
    bool complete = false;
    size_t count = 0;
    std::string records; // positions, names and attribute counts of every record
    TAlgErrors error = 0;
    TAlgHints hint = 0;
    std::string contour;
};

Outcome Read(const uint8_t* data, size_t size, size_t cut)
{
    ReplyEngine* engine = new ReplyEngine();
    Outcome out;
    out.ok = engine->Load(data, static_cast<uint32>(cut));
    if (out.ok && cut < size)
        out.ok = engine->Load(data + cut, static_cast<uint32>(size - cut));
    out.complete = engine->Complete();
    Check(engine->Load(nullptr, 0));
    for (const TLocationData& r : engine->Results()) {
        Check(r.m_attributes.size() <= r.m_attributeCount);
        out.records += std::to_string(r.m_Pos.x) + "," + std::to_string(r.m_Pos.y) + ":" +
                       std::string(pz::StringA(r.m_Name).GetPtr()) + ":" + std::to_string(r.m_attributes.size()) + ";";
    }
    out.count = engine->Results().size();
    const TContour& contour = engine->Contour();
    unsigned int previous = 0;
    for (const unsigned int end : contour.m_Parts) {
        Check(end >= previous && end <= contour.m_Points.size());
        previous = end;
        out.contour += std::to_string(end) + ";";
    }
    for (const pz::Vec2<int>& p : contour.m_Points)
        out.contour += std::to_string(p.x) + "," + std::to_string(p.y) + ";";
    out.error = engine->Info().m_error;
    out.hint = engine->Info().m_hint;
    CLocationEngine::Delete(engine);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 65536)
        return 0;
    const uint8_t* reply = data + 1;
    const size_t length = size - 1;
    const size_t cut = 1 + data[0] % length;
    const Outcome split = Read(reply, length, cut);
    const Outcome whole = Read(reply, length, length);
    Check(split.ok == whole.ok && split.complete == whole.complete);
    if (!whole.ok || !whole.complete)
        return 0;
    Check(split.count == whole.count && split.records == whole.records);
    Check(split.error == whole.error && split.hint == whole.hint && split.contour == whole.contour);
    return 0;
}
