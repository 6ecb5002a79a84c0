#pragma once
// What the application hears of its persistent roadblocks: a roadblock's validity window closed
// (the roadblock is gone) or opened (it blocks from now on). Called on the API thread.
namespace qor {

class IPersistentRoadblockListener {
public:
    virtual ~IPersistentRoadblockListener() = default;
    virtual void onRoadblockExpired(unsigned id) = 0;
    virtual void onRoadblockActivated(unsigned id) = 0;
};

} // namespace qor
