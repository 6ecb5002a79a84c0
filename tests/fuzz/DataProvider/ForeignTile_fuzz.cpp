// Outside bytes as a foreign-database tile payload: processed by the provider, every data object
// read back and labelled by rules and by an expression. Nothing may be read outside the pool or
// the vertices, whatever the offsets and indices say.
#include "support/FuzzPlatform.h"
#include <DataProvider/ForeignDatabaseProvider.h>
#include <DataProvider/ForeignTile.h>
#include <DataProvider/LabelExpression.h>

#include <cstdint>

namespace {

using qorfuzz::Check;

// Tiles are never expired here: the provider has no cache.
class FuzzProvider : public dp::CForeignDatabaseProvider {
public:
    bool IsTileDataExpired(dp::ITile&) const override { return false; }
};

pz::shared_ptr<FuzzProvider> MakeProvider()
{
    // The expression names one key; its value is the label.
    dp::CLabelExpression::SetEvaluator(
        [](pz::StringA& out, const pz::StringA& expression, const dp::CLabelExpression::TResolver& resolve) {
            pz::StringA value;
            if (resolve(value, expression))
                out = value;
            return true;
        });
    return pz::make_shared<FuzzProvider>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static pz::shared_ptr<FuzzProvider> provider = MakeProvider();
    Check(bool(provider));
    pz::BinMem payload(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
    dp::TTilePtr tile = provider->CreateTile(0x80);
    provider->Process(tile, payload);
    dp::CForeignTile& foreign = *dynamic_cast<dp::CForeignTile*>(tile.get());
    Check(uint64(foreign.GetStringPool().GetSize()) <= size);

    TLabelText literal, lookup;
    literal.m_text2 = u"%s";
    lookup.m_concatenate = 1;
    lookup.m_partKind = 1;
    lookup.m_text1 = u"name";
    pz::vector<TLabelText> rules;
    rules.push_back(literal);
    rules.push_back(lookup);
    for (const auto& item : foreign.GetData()) {
        if (!item)
            continue;
        Check(item->IsValid() && item->GetCoordinatesCount() > 0);
        const uint16* triangles = item->GetTriangleIdxs();
        Check(item->GetTriangleIdxsCount() % 3 == 0 && (triangles != nullptr) == (item->GetTriangleIdxsCount() > 0));
        for (uint32 i = 0; i < item->GetTriangleIdxsCount(); ++i)
            Check(triangles[i] < item->GetCoordinatesCount());
        for (uint64 offset : item->GetKeyOffsets()) {
            pz::StringA text;
            if (item->GetKeyValueString(offset, text))
                Check(text.GetLength() + offset + 4 <= size);
        }
        const pz::shared_ptr<dp::CForeignDatabaseProvider::CSymbol> symbol = provider->CreateSymbol(item);
        (void)symbol->GetPos();
        TSymbolProperties style;
        style.m_defaultText = u"name";
        provider->m_symbolCustomization.UpdateProperties(*symbol, 0, style);
        item->UpdateLabelText(rules);
        rules[0].m_concatenate = 0;
        rules[0].m_text2.SetString(u"");
        item->UpdateLabelText(rules);
        Check(symbol->GetText() != nullptr);
    }
    return 0;
}
