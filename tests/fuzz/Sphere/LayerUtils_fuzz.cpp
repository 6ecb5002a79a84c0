// The layer readers and the filter builder over style trees from outside bytes: the input after its first byte is a
// style struct (decoded under the full style schema), the first byte the zoom level and, through
// its top bit, the screen resolution. Every container of the tree is taken for a layer by the
// three readers and its child 73 for a filter style, and every icon of the icons container is
// asked for; nothing may crash or leak,
// whatever the tree's shape and values.
#include "support/FuzzPlatform.h"
#include <Platform/IO/MemStream.h>
#include <Sphere/IconData.h>
#include <Sphere/Layers/FilterConditionCheck.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/StyleFile.h>

#include <cstdint>

namespace {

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
