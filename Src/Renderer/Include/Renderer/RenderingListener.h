#pragma once
// Listeners of the renderer: the loss of the GL context, and a batcher about to flush.

namespace renderer {

class CDrawCallBatcher;

class IRenderingListener {
public:
    virtual ~IRenderingListener() = default;
    // The GL context was lost or reset: drop every GL id held so that it is recreated on next use.
    virtual void ContextReset() = 0;
};

// Told by a batcher before it flushes because an incompatible polygon arrived. Never deleted
// through this interface, hence no virtual destructor.
class IFlushListener {
public:
    virtual void PreFlush(CDrawCallBatcher* batcher) = 0;

protected:
    ~IFlushListener() = default;
};

} // namespace renderer
