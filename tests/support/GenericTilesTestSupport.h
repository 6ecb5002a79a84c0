#pragma once
// Generic polyline, polygon and symbol tiles over plain lists of items, for the tests of the hit
// tests and their benchmark.
#include <DataProvider/PolygonDataProvider.h>
#include <DataProvider/PolylineDataProvider.h>
#include <DataProvider/SymbolDataProvider.h>

#include <string>
#include <vector>

namespace qortest {

class ListPolygon : public dp::CPolygonDataProvider::CPolygonTile::CPolygon {
public:
    explicit ListPolygon(std::vector<pz::Vec2<int>> vertices) : m_Vertices(std::move(vertices)) {}
    // An item as damaged bytes may decode it: a count of vertices, but none to read.
    static ListPolygon Vertexless(uint32 count)
    {
        ListPolygon item({});
        item.m_nClaimed = count;
        return item;
    }
    uint32 GetVerticesCount() const override { return m_nClaimed ? m_nClaimed : uint32(m_Vertices.size()); }
    const pz::Vec2<int>* GetVertices() const override { return m_nClaimed ? nullptr : m_Vertices.data(); }
    uint32 GetIndexesCount() const override { return 0; }
    const uint16* GetIndexes() const override { return nullptr; }

    std::vector<pz::Vec2<int>> m_Vertices;
    // Set: the count answered, with null vertices.
    uint32 m_nClaimed = 0;
};

// Polyline items are ListPolygons too: a polyline tile reads only their vertices.
template <class TTileBase> class ListLineTile : public TTileBase {
public:
    explicit ListLineTile(std::vector<ListPolygon> items = {}) : TTileBase(0x80), m_Items(std::move(items)) {}
    uint32 GetItemsCount(uint32 access) const override
    {
        m_nOtherAccesses += access != 0;
        return uint32(m_Items.size());
    }
    dp::CPolylineDataProvider::CPolylineTile::CPolyline* GetItemAt(uint32 index, uint32 access) override
    {
        m_nOtherAccesses += access != 0;
        return index < m_Items.size() ? &m_Items[index] : nullptr;
    }

    std::vector<ListPolygon> m_Items;
    // Reads with an access index other than 0.
    mutable int m_nOtherAccesses = 0;
};
using ListPolylineTile = ListLineTile<dp::CPolylineDataProvider::CPolylineTile>;
using ListPolygonTile = ListLineTile<dp::CPolygonDataProvider::CPolygonTile>;

class ListSymbol : public dp::CSymbolDataProvider::CSymbolTile::CSymbol {
public:
    explicit ListSymbol(pz::Vec2<int> pos) : m_Pos(pos) {}
    pz::Vec2<int> GetPos() const override { return m_Pos; }
    const char16_t* GetText() const override { return u"symbol"; }
    const icon::CProtofileIcon* GetIcon() const override { return nullptr; }

    pz::Vec2<int> m_Pos;
};

class ListSymbolTile : public dp::CSymbolDataProvider::CSymbolTile {
public:
    explicit ListSymbolTile(const std::vector<pz::Vec2<int>>& positions = {}) : CSymbolTile(0x80)
    {
        for (const pz::Vec2<int>& p : positions)
            m_Items.push_back(pz::make_shared<ListSymbol>(p));
    }
    uint32 GetItemsCount(uint32 access) const override
    {
        m_nOtherAccesses += access != 0;
        return uint32(m_Items.size());
    }
    pz::shared_ptr<CSymbol> GetItemAt(uint32 index, uint32 access) override
    {
        m_nOtherAccesses += access != 0;
        return index < m_Items.size() ? pz::shared_ptr<CSymbol>(m_Items[index]) : pz::shared_ptr<CSymbol>();
    }

    std::vector<pz::shared_ptr<ListSymbol>> m_Items;
    mutable int m_nOtherAccesses = 0;
};

} // namespace qortest
