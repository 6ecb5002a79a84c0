/*
 * Wraps a vector of route pointers so that code expecting a route list can walk it by index.
 * Reading goes through GetCount and the pointer form of GetItem; the mutators change nothing and
 * answer -1 or null.
 */
#pragma once
// A list of routes the test keeps elsewhere, read-only: the map view's centrings only read them.
#include <API/List.h>
#include <API/Route.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace qortest {

class RoutePointerList : public qor::IList<qor::IRoute> {
public:
    explicit RoutePointerList(std::vector<const qor::IRoute*> routes) : m_routes(std::move(routes)) {}
    int Assign(const qor::IList<qor::IRoute>&) override { return -1; }
    int GetCount() const override { return static_cast<int>(m_routes.size()); }
    // The bounds check is at's: an index past the end, or a negative one turned into a huge
    // size_t, throws std::out_of_range instead of giving null.
    const qor::IRoute* GetItem(int i) const override { return m_routes.at(size_t(i)); }
    qor::IRoute* GetItemAccess(int) override { return nullptr; }
    int GetItem(qor::IRoute&, int) const override { return -1; }
    void RemoveAll() override {}
    int RemoveItem(int) override { return -1; }
    int AppendItem(const qor::IRoute&) override { return -1; }
    qor::IRoute* AppendItem() override { return nullptr; }
    int AddItem(const qor::IRoute&, int) override { return -1; }
    qor::IRoute* AddItem(int) override { return nullptr; }
    std::vector<Item>& ToStd() override { return m_handles; }
    const std::vector<Item>& ToStd() const override { return m_handles; }

private:
    std::vector<const qor::IRoute*> m_routes;
    // Not filled from m_routes; it gives ToStd something to refer to.
    std::vector<Item> m_handles;
};

} // namespace qortest
