// JSON-to-struct encoding over outside bytes. Byte 0 picks the form: even, the rest is data under a
// fixed schema of every field kind (given as a separate document); odd, the rest is one document
// holding any schema and its data. An encoding must give the same bytes twice; a successful one
// under the fixed schema writes nothing or whole messages (03 ... 04) that the struct decoder reads
// to their end.
#include "Platform/JSON/TextStream.h"
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/JsonToProtoBuff.h>
#include <Platform/Serialization/StructDecoder.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace pz;

namespace {

const char kSchema[] =
    R"({"p_schema":{"COMMENT":"every kind",)"
    R"("i":{"p_id":1,"p_type":"int"},"u":{"p_id":2,"p_type":"uint"},"f":{"p_id":3,"p_type":"float"},)"
    R"("d":{"p_id":4,"p_type":"double"},"s":{"p_id":5,"p_type":">string"},"b":{"p_id":6,"p_type":"blob"},)"
    R"("v":{"p_id":7},"ai":{"p_id":8,"p_type":"Iarray"},"as":{"p_id":9,"p_type":"array_string"},)"
    R"("a":{"p_id":10,"p_type":"array"},"au":{"p_id":11,"p_type":"array_uint"},)"
    R"("n":{"p_id":12,"p_type":"s","p_struct":{"x":{"p_id":1,"p_type":"D"},"m":{"p_id":2,"p_type":"struct",)"
    R"("p_struct":{"y":{"p_id":1,"p_type":"S"},"z":{"p_id":2,"p_type":"array_float"}}}}}}})";

// Converts every third value, fails every seventh.
JsonToProtoBuff::TConvertRes Convert(const char*, const char* text, const long* i, const double*,
                                     JsonToProtoBuff::IValueConverter* c)
{
    static unsigned calls = 0;
    ++calls;
    if (calls % 7 == 0)
        return JsonToProtoBuff::crError;
    if (calls % 3 == 0) {
        if (text)
            c->Convert(static_cast<long>(std::string(text).size()));
        else if (i)
            c->Convert(static_cast<double>(*i));
        else
            c->Convert(c->GetFullSchemaName().GetString());
        return JsonToProtoBuff::crConverted;
    }
    return JsonToProtoBuff::crDefault;
}

// Takes every field as unknown: the decoder passes over each, checking only the framing.
struct AnyRecord {
    bool begin(bool& skip) { return skip = false, true; }
    bool map(StructDecoder&) { return true; }
    bool end() { return true; }
};

struct Result {
    bool ok;
    std::string out;
};

Result Run(bool anySchema, const std::string& doc)
{
    qortest::TextStream json(doc, 0), schema(kSchema, 0);
    BinMem out;
    StringA error;
    const bool ok = anySchema ? JsonToProtoBuff::Encode(json, out, error)
                              : JsonToProtoBuff::Encode(schema, json, out, error, &Convert);
    if (!ok && error.IsEmpty())
        std::abort(); // a failure always says why
    return {ok, std::string(reinterpret_cast<const char*>(out.GetBuffer()), static_cast<size_t>(out.GetSize()))};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool anySchema = (data[0] & 1) != 0;
    const std::string doc(reinterpret_cast<const char*>(data + 1), size - 1);
    const Result first = Run(anySchema, doc);
    // Data that holds no object (an empty array, say) writes nothing at all.
    if (!anySchema && first.ok && !first.out.empty()) {
        if (first.out.size() < 2 || first.out.front() != '\x03' || first.out.back() != '\x04')
            std::abort();
        // Field by field the message reads to its end key.
        BinMem in(const_cast<char*>(first.out.data()), static_cast<unsigned long>(first.out.size()), false);
        AnyRecord record;
        StructDecoder* decoder = StructDecoder::create(record);
        if (decoder && (decoder->decode_all(in) != eDone || in.Tell() != in.GetSize()))
            std::abort();
        delete decoder;
    }
    if (anySchema) {
        const Result again = Run(anySchema, doc);
        if (again.ok != first.ok || again.out != first.out)
            std::abort();
    }
    return 0;
}
