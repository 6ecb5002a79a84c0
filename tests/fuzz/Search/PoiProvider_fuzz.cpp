// A one-tile map whose node names, area texts, node attribute and encyclopaedia offsets and link
// names come from the input (PoiProviderFuzzInput.h), written by the map writer and searched
// around with streets on. Whatever the texts and offsets, the search ends true or with error 12,
// ends keeping at most its maximum of results, each with a position inside the search rectangle, and
// the providers read nothing astray.
#include "Search/PoiProviderFuzzInput.h"
#include "support/CustomizationToolbox.h"
#include "support/FuzzPlatform.h"
#include "support/LocationRecordsTestSupport.h"

#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/NodeWriter.h>
#include <Search/SSearchAround.h>

#include <cstdint>
#include <memory>
#include <vector>

using qorfuzz::Check;

namespace {

// Cursor over the raw input. A failed read returns false and leaves the caller's value as it was.
// A Word that finds a single byte left still consumes it, so a trailing odd byte is dropped.
struct TReader {
    const uint8_t* p;
    const uint8_t* end;
    bool Byte(uint8_t& v)
    {
        if (p >= end)
            return false;
        v = *p++;
        return true;
    }
    bool Word(uint16_t& v)
    {
        uint8_t lo = 0, hi = 0;
        if (!Byte(lo) || !Byte(hi))
            return false;
        v = uint16_t(lo | hi << 8);
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TReader in{data, data + size};
    uint8_t count = 0;
    if (!in.Byte(count))
        return 0;
    // Leaves 0 to 8 nodes; a first byte of 9 gives an empty node list, and the run still goes on
    // to the search.
    count %= 9;
    std::vector<qorfuzz::TPoiFuzzNode> nodes(count);
    // The fixed 8-byte heads of all nodes come before any attribute data, in the field order
    // EncodePoiFuzzInput writes. The spare byte must be read too, or every later node shifts by
    // one.
    for (qorfuzz::TPoiFuzzNode& n : nodes) {
        uint8_t attributes = 0, flags = 0, spare = 0;
        if (!in.Byte(n.kind) || !in.Byte(n.category) || !in.Byte(n.subcategory) || !in.Byte(n.names) ||
            !in.Byte(n.form) || !in.Byte(attributes) || !in.Byte(flags) || !in.Byte(spare))
            return 0;
        n.attributes.resize(attributes % 4);
        n.wiki = flags & 1;
        n.secondArea = flags & 2;
        n.entrance = flags & 4;
    }
    for (qorfuzz::TPoiFuzzNode& n : nodes) {
        for (auto& a : n.attributes)
            if (!in.Word(a.first) || !in.Word(a.second))
                return 0;
        if (n.wiki && !in.Word(n.wikiOffset))
            return 0;
    }
    // There is always at least one text. Each U+FFFF opens another, so the last one is either an
    // unterminated rest or empty. Reading stops at the terminator that finds 65 texts, well above
    // the 30 that can be used: 2 areas, 8 times 3 names and 4 links.
    std::vector<std::u16string> texts(1);
    for (uint16_t c = 0; in.Word(c);) {
        if (c == 0xFFFF) {
            if (texts.size() > 64)
                break;
            texts.emplace_back();
        } else {
            texts.back() += char16_t(c);
        }
    }
    size_t next = 0;
    // Texts are handed out strictly in call order, so the areas, node names and links below must
    // ask in that order. Once they run out, areas and nodes get empty names.
    const auto text = [&]() { return next < texts.size() ? texts[next++] : std::u16string(); };

    qortest::LocationRecordsMap map(qortest::ELocRecordForm::eCompactArea, 64, true);
    if (!map.IsValid())
        return 0;
    const uint32 tile = qortest::LocationRecordsMap::NodeTile();
    uint32 areas[2];
    for (uint32& area : areas) {
        mapwriter::TAdminRecordDesc admin;
        admin.countryId = qortest::LocationRecordsMap::kCountryId;
        admin.present[3] = true;
        admin.offsets[3] = map.AddName(text());
        area = map.AddAdmin(mapwriter::EncodeAdminRecord(admin));
    }
    mapwriter::TNodesSectionDesc section;
    section.hasFifth = true;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const qorfuzz::TPoiFuzzNode& n = nodes[i];
        static const uint8_t kKinds[4] = {11, 12, 14, 8};
        mapwriter::TNodeRecordDesc d;
        d.type = kKinds[n.kind % 4];
        // The steps keep the nodes apart: the first lies at 100, 100 and the eighth at 2277, 1479.
        d.x = uint32(100 + i * 311);
        d.y = uint32(100 + i * 197);
        std::vector<uint32> names;
        for (uint32 k = 0; k < uint32(n.names % 3) + 1; ++k)
            names.push_back(map.AddName(text()));
        const uint32 area = areas[n.secondArea ? 1 : 0];
        const bool poi = d.type == 11 || d.type == 12;
        // The name text has already been taken, so both forms use up the same number of texts. An
        // odd value carries a string offset (10 becomes 21), an even one a plain number (category
        // 3 becomes 6).
        if (d.type == 14)
            names[0] = n.form & 1 ? 2 * names[0] + 1 : 2 * uint32(n.category);
        d.names = mapwriter::NameFields(names);
        if (poi) {
            d.hasModifier = d.hasAttribute = true;
            d.modifier = n.category;
            d.attribute = n.subcategory;
            d.admin = mapwriter::AdminRecordRef(area);
            d.hasSecond = true;
            d.dx = n.entrance ? 7u : 0u;
            d.dy = n.entrance ? 4u : 0u;
            d.hasWiki = d.hasExtra = true;
            // Shifted by one so that offset 0 stays distinct from no text; widening first lets
            // 65535 become 65536 instead of wrapping to 0.
            d.wiki = n.wiki ? uint32(n.wikiOffset) + 1 : 0;
            for (const auto& a : n.attributes)
                d.extra.push_back({a.first, a.second});
        } else {
            d.admin = area;
        }
        d.hasImportance = d.hasContour = true;
        section.groups[0].push_back(d);
    }
    map.SetNodeBytes(mapwriter::EncodeNodesSection(section));
    std::vector<mapwriter::TDetailedLinkDesc> links;
    // The empty text after a final U+FFFF counts as well: with no nodes and just two terminated
    // area names, one nameless link is made.
    for (int k = 0; k < 4 && next < texts.size(); ++k) {
        const std::u16string name = text();
        links.push_back(qortest::StreetLink(name.empty() ? 0xFFFFFFFFu : map.AddName(name), false, true));
        links.back().countryField = areas[k & 1] << 1;
        for (auto& p : links.back().points)
            p.first += 300 * k;
    }
    if (!links.empty())
        map.SetLinks(links);
    if (!map.Publish())
        return 0;
    qortest::CustomizationToolbox toolbox;
    if (!toolbox.Open(map.Reader().weak_from_this().lock()))
        return 0;
    {
        // This block ends before the toolbox is closed, so the driver, which holds a pointer to
        // its tools, is gone by then.
        TLocationSearchInfo info;
        TSearchInput& request = info.m_input;
        request.m_type = TSearchInput::eAround;
        // A node's category is a full input byte, so all 256 values are requested.
        for (uint32 c = 0; c < 256; ++c)
            request.AddPoiCategory(c);
        request.m_searchAddresses = true;
        // Fewer than the 8 nodes and 4 links the map can hold, so the limit can be reached.
        request.m_maxMatches = 5;
        const pz::Envelope<int> e = map.NodeEnvelope();
        const pz::Vec2<int> centre(e.left + 1000, e.bottom - 1000);
        request.m_refPosition = centre;
        const pz::Envelope<int> rect(centre, 20000, 20000);
        CSearchResults results;
        CLocationsProgress progress;
        CSSearchAround driver(&toolbox.Tools(), &info, &results, &progress, nullptr, 0);
        const bool done = driver.SearchLocationsAround(rect);
        // A failed search may leave any number of results, but the name and position checks below
        // still apply to them. The left and top edges belong to the rectangle, the right and
        // bottom ones do not.
        Check(done || info.GetError() == 12);
        Check(!done || results.m_locations.size() <= 5u);
        for (const TLocationData& r : results.m_locations) {
            Check(r.m_Name.GetString() != nullptr);
            Check(r.m_Pos.x >= rect.left && r.m_Pos.x < rect.right && r.m_Pos.y >= rect.top && r.m_Pos.y < rect.bottom);
        }
    }
    toolbox.Close();
    return 0;
}
