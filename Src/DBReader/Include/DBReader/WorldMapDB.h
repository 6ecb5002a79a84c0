#pragma once
// Stand-in for the world map database of the map reader until it lands here: there is no map to
// open yet, so initialisation gives no database and succeeds. Its owner replaces the body here.
#include <Platform/STL/shared_ptr.h>

#include <functional>
#include <utility>

class CWorldMapDB {
public:
    using TOpened = std::pair<pz::shared_ptr<CWorldMapDB>, int>;

    virtual ~CWorldMapDB() = default;
    // Opens the world map database: the database (empty when none) and 0, or a failure code.
    static TOpened Inititialize()
    {
        const std::function<TOpened()>& create = CreateCallback();
        return create ? create() : TOpened(pz::shared_ptr<CWorldMapDB>(), 0);
    }
    // A maker that Inititialize uses in place of the map reader while it is set (as the
    // resources' create callbacks).
    static void SetCreateCallback(const std::function<TOpened()>& callback) { CreateCallback() = callback; }
    static void RemoveCreateCallback() { CreateCallback() = nullptr; }

private:
    static std::function<TOpened()>& CreateCallback()
    {
        static std::function<TOpened()> callback;
        return callback;
    }
};
