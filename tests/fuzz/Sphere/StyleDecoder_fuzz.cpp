// Style structs from outside bytes, decoded under a schema that uses every data type (byte 0: the
// piece size in its low 4 bits, 0 for the whole input). Every run ends; a run that does not reach
// the struct's end files nothing into the target; the tree, and whether decoding failed, must not
// depend on how the input was cut; what the decoder made is released with it (the leak check).
#include "Sphere/StyleFuzzSchema.h"
#include "support/FuzzPlatform.h"
#include <Platform/Serialization/StructDecoder.h>
#include <Sphere/StyleContainer.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every value a container of the schema may hold, then its children, depth first.
void Dump(const IStyleContainer& c, std::string& out)
{
    for (long id : {1, 10, 57}) {
        unsigned int u = 0xABCD;
        const bool ok = c.GetUInt32Value(id, u);
        out += " u" + std::to_string(id) + "=" + std::to_string(ok) + ":" + std::to_string(u);
    }
    pz::StringW text;
    if (c.GetStringValue(2, text))
        out += " s" + std::to_string(text.GetLength());
    double d = 0;
    if (c.GetDoubleValue(3, d))
        out += " d" + std::to_string(d);
    for (long id : {4, 5}) {
        bool b = false;
        if (c.GetBoolValue(id, b))
            out += " b" + std::to_string(b);
    }
    pz::vector<pz::StringW> texts;
    if (c.GetStringArray(6, texts))
        out += " a" + std::to_string(texts.size());
    pz::BinMem blob;
    if (c.GetBinMemValue(7, blob))
        out += " m" + std::to_string(blob.GetSize());
    unsigned long big = 0;
    if (c.GetUint64Value(8, big))
        out += " l" + std::to_string(big);
    out += " {";
    for (const auto& child : c.GetStyleContainers()) {
        out += " " + std::to_string(child.first) + ":";
        if (child.second)
            Dump(*child.second, out);
    }
    out += " }";
}

// Decodes wire in pieces of `piece` bytes (0: whole): the result and the target's tree.
std::string Decode(CStylesDecoders& schema, const std::vector<uint8_t>& wire, size_t piece)
{
    pz::shared_ptr<CStyleContainer> target = pz::make_shared<CStyleContainer>();
    Check(bool(target));
    std::unique_ptr<pz::StructDecoder> decoder(
        CStyleContainer::NewStructDecoder(IStyleContainer::eContainerRoot, &schema, target));
    Check(bool(decoder));
    const size_t step = piece ? piece : wire.size();
    pz::DecStat st = pz::eNeedMore;
    for (size_t at = 0; at < wire.size() && st == pz::eNeedMore; at += step) {
        const size_t n = wire.size() - at < step ? wire.size() - at : step;
        pz::BinMem in(const_cast<uint8_t*>(wire.data() + at), static_cast<unsigned long>(n), false);
        st = decoder->decode(in);
    }
    decoder.reset();
    // Only a struct that closed is filed.
    Check(st == pz::eDone ? target->GetStyleContainers().size() == 1 : target->GetStyleContainers().empty());
    std::string out = std::to_string(st);
    Dump(*target, out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The schema lives on the platform's heap, which runs from the fuzzer's initialisation on.
    static CStylesDecoders* schema = [] {
        CStylesDecoders* made = new CStylesDecoders();
        qorfuzz::FillStyleFuzzSchema(*made);
        return made;
    }();
    const std::vector<uint8_t> wire(data + 1, data + size);
    Check(Decode(*schema, wire, 0) == Decode(*schema, wire, data[0] % 16));
    return 0;
}
