// The layer readers and the filter builder over style trees from outside bytes: the input after its first byte is a
// style struct (decoded under the full style schema), the first byte the zoom level and, through
// its top bit, the screen resolution. Every container of the tree is taken for a layer by the
// three readers and its child 73 for a filter style, whose filter is then tested against objects
// that carry its keys in each attribute kind, and every icon of the icons container is asked
// for; nothing may crash or leak, whatever the tree's shape and values.
#include "support/FuzzPlatform.h"
#include <Platform/IO/MemStream.h>
#include <Sphere/IconData.h>
#include <Sphere/Layers/FilterConditionCheck.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/StyleFile.h>

#include <cstdint>

namespace {

// The filter against four objects holding its keys as an integer, a text, a list and a list of
// references, made from the expressions' own values; and against an object without them.
void Evaluate(const FilterConditionCheck& check, const MasterFilter& filter)
{
    for (int kind = 0; kind < 5; ++kind) {
        TFilterAttributes attributes;
        for (const ExpressionFilter& e : filter.m_expressions) {
            const pz::StringW text = e.m_values.empty() ? pz::StringW() : e.m_values[0];
            pz::vector<pz::StringW*> refs;
            for (const pz::StringW& v : e.m_values)
                refs.push_back(const_cast<pz::StringW*>(&v));
            switch (kind) {
            case 0: attributes[e.m_key] = KeyContainer(int32(e.m_numbers.empty() ? 0 : e.m_numbers[0])); break;
            case 1: attributes[e.m_key] = KeyContainer(text); break;
            case 2: attributes[e.m_key] = KeyContainer(e.m_values); break;
            case 3: attributes[e.m_key] = KeyContainer(refs); break;
            default: break;
            }
        }
        check.CheckFilter(attributes, filter);
    }
}

void Visit(const FilterConditionCheck& check, IStyleContainer* c, int zoom, int dpi, int depth)
{
    if (!c || depth > 64)
        return;
    TLineProperties line;
    CLayerUtils::GetLineProperties(c, line, zoom);
    TPolygonProperties polygon;
    CLayerUtils::GetPolygonProperties(c, polygon, zoom);
    TSymbolProperties symbol;
    CLayerUtils::GetSymbolProperties(symbol, c, zoom, dpi);
    if (IStyleContainer* filter = c->GetStyleAtId(73)) {
        MasterFilter out;
        qorfuzz::Check(check.ExtractFilters(filter, out));
        for (const ExpressionFilter& e : out.m_expressions)
            qorfuzz::Check(e.m_condition <= eFilterHasNot && e.m_numbers.size() == e.m_values.size());
        Evaluate(check, out);
    }
    if (IStyleContainer* icons = c->GetStyleAtId(98)) {
        const IconData data(icons);
        for (const auto& icon : icons->GetStyleContainers()) {
            pz::BinMem out;
            data.GetIconData(static_cast<unsigned int>(icon.first), out);
        }
    }
    for (const auto& child : c->GetStyleContainers())
        Visit(check, child.second.get(), zoom, dpi, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int zoom = data[0] & 0x1F;
    const int dpi = data[0] & 0x80 ? 480 : 96;
    pz::BinMem in(const_cast<unsigned char*>(data + 1), static_cast<unsigned long>(size - 1), false);
    pz::shared_ptr<CStyleContainer> holder;
    CStyleFile::Decode(&in, holder, "fuzz");
    if (holder) {
        FilterConditionCheck check;
        check.InitConditions();
        Visit(check, holder.get(), zoom, dpi, 0);
    }
    return 0;
}
