#include <PayloadWriter/PayloadBytes.h>
#include <PayloadWriter/RouteAnswerWriter.h>

#include <cstring>

namespace payloadwriter {

namespace {

void ZigZag(std::string& out, int32_t v) { PutVarInt(out, (uint32_t(v) << 1) ^ uint32_t(v >> 31)); }

void Float(std::string& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint8_t(bits >> (8 * i))));
}

void Text32(std::string& out, const std::string& text)
{
    const uint32_t n = uint32_t(text.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint8_t(n >> (8 * i))));
    out += text;
}

void TimeDistance(std::string& out, const PackedTimeDistance& td)
{
    PutVarInt(out, td.time);
    PutVarInt(out, td.distance);
    PutVarInt(out, (td.hasBegin ? 1u : 0u) | (td.hasEnd ? 2u : 0u));
    if (td.hasBegin) {
        PutVarInt(out, td.beginTime);
        PutVarInt(out, td.beginDistance);
    }
    if (td.hasEnd) {
        PutVarInt(out, td.endTime);
        PutVarInt(out, td.endDistance);
    }
}

bool Bit(uint64_t flags, int bit) { return (flags >> bit) & 1; }

} // namespace

std::string WritePackedLink(const PackedLink& l)
{
    std::string out;
    TimeDistance(out, l.next);
    PutVarInt(out, l.uuid);
    PutVarInt(out, l.turnCost);
    PutVarInt(out, l.intermediate);
    PutVarInt(out, l.flags);
    if (Bit(l.flags, 19))
        PutVarInt(out, l.restrictedModes);
    if (!Bit(l.flags, 9)) {
        PutVarInt(out, l.roadClass);
        Float(out, l.speed);
        if (Bit(l.flags, 22)) {
            PutVarInt(out, l.conditional.size());
            for (const PackedConditional& c : l.conditional) {
                PutVarInt(out, c.dayMask);
                PutVarInt(out, c.begin);
                PutVarInt(out, c.end);
                PutVarInt(out, c.speedKmh);
            }
        } else {
            Float(out, l.limit);
        }
        if (!Bit(l.flags, 7)) {
            std::string region = l.region;
            region.resize(3, '\0');
            out += region;
        }
        if (!Bit(l.flags, 6)) {
            PutVarInt(out, l.names.size());
            for (const PackedName& n : l.names) {
                Text32(out, n.name);
                Text32(out, n.second);
                PutVarInt(out, n.kind);
                PutVarInt(out, n.order);
            }
        }
        if (Bit(l.flags, 21))
            PutVarInt(out, l.surface);
        TimeDistance(out, l.link);
        PutVarInt(out, l.type);
        if (l.type == 1 || l.type == 2) {
            ZigZag(out, l.fill);
            ZigZag(out, l.outline);
        }
        ZigZag(out, l.top);
        ZigZag(out, l.left);
        PutVarInt(out, l.width);
        PutVarInt(out, l.height);
        PutVarInt(out, l.count < 0 ? uint64_t(l.points.size()) : uint64_t(l.count));
        if (Bit(l.flags, 20))
            for (const PackedPoint& p : l.points) {
                ZigZag(out, p.dx);
                ZigZag(out, p.dy);
                if (Bit(l.flags, 2))
                    ZigZag(out, p.dz);
            }
    }
    out += l.trailing;
    return out;
}

std::string WriteRouteLinkRecord(const PackedLink& link)
{
    std::string out;
    PutBytes(out, 25, WritePackedLink(link));
    return out;
}

std::string WriteOneElementAnswer(const std::vector<std::string>& linkRecords)
{
    std::string record;
    for (const std::string& link : linkRecords)
        PutNested(record, 13, link);
    // The element in its segment, which runs from waypoint 0 to waypoint 1.
    std::string segment;
    PutKey(segment, 11, 0);
    PutVarInt(segment, 0);
    PutKey(segment, 12, 0);
    PutVarInt(segment, 1);
    PutNested(segment, 13, record);
    record = segment;
    // The segment in the description, the description in the route, the route in the
    // collection, the collection in the answer.
    for (const uint32_t field : {13u, 9u, 3u, 4u}) {
        std::string outer;
        PutNested(outer, field, record);
        record = outer;
    }
    // Two waypoints without fields ahead of the collection.
    std::string waypoints;
    PutNested(waypoints, 2, std::string());
    PutNested(waypoints, 2, std::string());
    std::string answer;
    PutNested(answer, 3, waypoints);
    return std::string(1, kRecordStart) + answer + record + kRecordEnd;
}

} // namespace payloadwriter
