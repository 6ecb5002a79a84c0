#pragma once
// The consumer of decoded nodes: the node tiles of the renderer's data provider and the
// point-of-interest search hand out their own storage, which the loaders fill in section order.
#include <DBReader/DrawNode.h>

namespace DBReader {

class INodesProvider {
public:
    // Room for count nodes; false stops the load.
    virtual bool Resize(uint32 count) = 0;
    // Random access for consumers; the loaders do not call it.
    virtual TDrawNode* GetNode(uint32 index) = 0;
    // Restarts the consumer's iteration; the loaders do not call it.
    virtual TDrawNode* GetStartNode() = 0;
    // The next node to fill: after Resize(count), one for each of the first count calls.
    virtual TDrawNode* GetNextNode() = 0;
    // The node has been decoded.
    virtual void Finished(TDrawNode*) {}

protected:
    ~INodesProvider() = default;
};

} // namespace DBReader
