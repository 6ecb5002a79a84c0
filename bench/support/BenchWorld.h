#pragma once
// The one W of a benchmark program, made at the first run that needs it and dropped by Release
// (the tear-down RunWithPlatform calls), while the platform still runs.
#include <memory>

namespace qorbench {

template <class W> class BenchWorld {
public:
    static W& Get()
    {
        if (!Held())
            Held().reset(new W());
        return *Held();
    }
    static void Release() { Held().reset(); }

private:
    static std::unique_ptr<W>& Held()
    {
        static std::unique_ptr<W> world;
        return world;
    }
};

} // namespace qorbench
