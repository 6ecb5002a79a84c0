#pragma once
// Stand-in for the route serializer until it lands here: of an online route reply's link records
// it maps the names (field 18, one link-name record each) straight into the map database's own
// name records, so that guidance treats online names like names read from the map. Its owner
// adds the other fields of the link-attributes record.
#include <DBReader/LinkName.h>
#include <Platform/STL/stl_vector.h>

namespace pz {
class StructDecoder;
}

class CRouteSerializer {
public:
    // The attributes of one route link, as far as they are decoded so far.
    struct TLinkAttributes {
        pz::vector<DBReader::TLinkName> m_vecNames; // in the order of the reply
    };

    struct TSerializer {
        using TNameIterator = pz::vector<DBReader::TLinkName>::iterator;

        // Empties the link's names and registers field 18 as the array of link-name records.
        bool MapLinkAttributes(pz::StructDecoder& decoder, TLinkAttributes& link);
        // Every name record is accepted.
        bool BeginLinkName(TNameIterator name, bool& skip);
        // 1 the name, 2 the second text, 3 the kind (8 bits into the low byte), 4 the rank.
        bool MapLinkName(pz::StructDecoder& decoder, TNameIterator name);
        bool EndLinkName(TNameIterator name);
    };
};
