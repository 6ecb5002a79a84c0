// JSON from outside (service replies) to a variant tree, whole from a stream and in two chunks
// cut where the input says; both give the same tree. A map tree that writes back as JSON reads
// back as an equal tree, and writing that one gives the same text.
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/JsonToVariant.h>
#include <Platform/JSON/YajlGen.h>
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace pz;

namespace {

Variant ReadChunks(const uint8_t* data, size_t size, size_t cut, bool* ok)
{
    JsonToVariant converter;
    StringA error;
    *ok = converter.Parse(data, cut, error) && converter.Parse(data + cut, size - cut, error);
    if (!*ok)
        return Variant(0);
    Variant root = converter.Finish(error);
    // Finish answers vtInt 0 on failure; a document's root is always a map or a list.
    *ok = root.GetType() == Variant::vtMap || root.GetType() == Variant::vtList;
    return root;
}

std::string Text(const BinMem& m) { return std::string(reinterpret_cast<const char*>(m.GetBuffer()), m.GetSize()); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    // The last byte picks the cut; the document is all the bytes.
    const size_t cut = size ? data[size - 1] % (size + 1) : 0;
    bool chunked;
    const Variant fromChunks = ReadChunks(data, size, cut, &chunked);

    BinMem input(const_cast<uint8_t*>(data), size, false);
    StringA error;
    const Variant fromStream = JsonToVariant::Parse(input, error);
    const bool streamed = fromStream.GetType() == Variant::vtMap || fromStream.GetType() == Variant::vtList;
    if (chunked != streamed || (chunked && !(fromChunks == fromStream)))
        std::abort();
    if (!chunked || fromChunks.GetType() != Variant::vtMap)
        return 0;

    BinMem json;
    if (!VariantToJson::Parse(fromChunks, json, (cut & 1) != 0))
        return 0;
    json.SeekStart();
    const Variant reread = JsonToVariant::Parse(json, error);
    if (!(reread == fromChunks))
        std::abort();
    BinMem again;
    if (!VariantToJson::Parse(reread, again, (cut & 1) != 0) || Text(again) != Text(json))
        std::abort();
    return 0;
}
