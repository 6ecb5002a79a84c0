// Struct-codec records from outside bytes, decoded whole and in pieces (byte 0: the piece size in
// its low 4 bits; bit 4 makes every second record's map register only fields 1 and 2): the records
// decoded, and where decoding fails, must not depend on how the input was cut. The same bytes then
// go through the text dump, with field 4 as a blob.
#include "Platform/Serialization/CodecRecord.h"
#include "support/FuzzPlatform.h"
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Strings/DString.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace pz;

namespace {

// A nested record (field 20), a repeated one (field 21) whose elements hold a nested record of
// their own (field 3), every third element left out by its begin, and repeated texts (field 22).
struct NestedPart {
    using Items = deque<pair<int, long>>;
    Envelope<int> box;
    Envelope<int> inner;
    Items items;
    // Texts numbered under field 22: elements that move as the vector grows.
    using Tags = vector<pair<unsigned int, StringA>>;
    Tags tags;
    unsigned int begins = 0;
    function<bool, StructDecoder&, Envelope<int>&> mapBox = [](StructDecoder& d, Envelope<int>& e) {
        return d.add<int>(1, e.left) && d.add<int>(2, e.top) && d.add<int>(3, e.right) && d.add<int>(4, e.bottom);
    };
    function<bool, StructDecoder&, Items::iterator> mapItem = [this](StructDecoder& d, Items::iterator it) {
        return d.add<int>(1, it->first) && d.add<long>(2, it->second) && d.add_struct<Envelope<int>>(3, inner, mapBox);
    };
    function<bool, StructDecoder&, Tags::iterator> mapTag = [](StructDecoder& d, Tags::iterator it) {
        return d.add<unsigned int>(1, it->first) && d.add<StringA>(2, it->second);
    };
    function<bool, Items::iterator, bool&> beginItem = [this](Items::iterator, bool& skip) {
        skip = ++begins % 3 == 0;
        return true;
    };

    void Clear()
    {
        box = inner = Envelope<int>();
        items.clear();
        tags.clear();
        begins = 0;
    }
    bool Map(StructDecoder& d)
    {
        return d.add_struct<Envelope<int>>(20, box, mapBox) && d.add_struct_array<Items>(21, items, mapItem, nullptr, beginItem) &&
               d.add_struct_array<Tags>(22, tags, mapTag);
    }
    std::string Text() const
    {
        std::string t;
        for (const Envelope<int>* e : {&box, &inner})
            t += " " + std::to_string(e->left) + "," + std::to_string(e->top) + "," + std::to_string(e->right) + "," +
                 std::to_string(e->bottom);
        for (const pair<int, long>& item : items)
            t += " " + std::to_string(item.first) + ":" + std::to_string(item.second);
        for (const pair<unsigned int, StringA>& tag : tags)
            t += " " + std::to_string(tag.first) + "=" + tag.second.GetString();
        return t;
    }
};

struct Rec : qortest::CodecFields {
    std::vector<std::string>* done = nullptr;
    NestedPart nested;
    bool alternate = false;
    unsigned int records = 0;
    bool begin(bool& skip)
    {
        skip = false;
        Clear();
        nested.Clear();
        return true;
    }
    bool map(StructDecoder& d)
    {
        // Fields an earlier record registered and this one leaves out are passed over.
        if (alternate && records % 2)
            return d.add<int>(1, i) && d.add<unsigned int>(2, u);
        return Map(d) && nested.Map(d);
    }
    bool end()
    {
        ++records;
        done->push_back(std::to_string(i) + " " + std::to_string(u) + " " + std::to_string(l) + " " +
                        std::to_string(ul) + " " +
                        std::string(reinterpret_cast<const char*>(blob.GetBuffer()), static_cast<size_t>(blob.GetSize())) +
                        nested.Text());
        return true;
    }
};

// Decodes wire cut into pieces of `piece` bytes (0: whole); the records, then "failed" or "open".
std::vector<std::string> Decode(const std::vector<uint8>& wire, size_t piece, bool alternate)
{
    std::vector<std::string> done;
    shared_ptr<Rec> rec = make_shared<Rec>();
    rec->done = &done;
    rec->alternate = alternate;
    shared_ptr<StructDecoder> dec = StructDecoder::createPtr<Rec>(rec);
    if (!dec)
        std::abort();
    const size_t step = piece ? piece : wire.size();
    for (size_t at = 0; at < wire.size(); at += step) {
        const size_t n = wire.size() - at < step ? wire.size() - at : step;
        BinMem in(const_cast<uint8*>(wire.data() + at), static_cast<unsigned long>(n), false);
        for (;;) {
            const DecStat st = dec->decode(in);
            if (st == eFailed) {
                done.push_back("failed");
                return done;
            }
            if (st == eNeedMore)
                break;
            // A whole record: the next may begin in the same piece.
            if (in.Tell() >= in.GetSize())
                break;
        }
    }
    done.push_back(dec->in_struct() ? "open" : "idle");
    return done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<uint8> wire(data + 1, data + size);
    const bool alternate = (data[0] & 0x10) != 0;
    if (Decode(wire, 0, alternate) != Decode(wire, data[0] % 16 + 1, alternate))
        std::abort();

    static const std::u16string out = qorfuzz::ToU16(qorfuzz::ScratchPath("dump.txt"));
    set<StringA> blobs;
    blobs.insert(StringA("/4"));
    BinMem in(const_cast<uint8*>(wire.data()), static_cast<unsigned long>(wire.size()), false);
    StructDecoder::dump(in, blobs, out.c_str());
    return 0;
}
