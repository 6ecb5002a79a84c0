// The renderer core's render-thread operation queue and its draw-call batch control: the main
// batcher's switch, and the named batches, which are drawn in ascending id order whatever order
// their polygons arrived in.
#include <Platform/Utils/System.h>
#include <Renderer/Renderer.h>

#include <utility>

namespace renderer {

void CRenderer::ExecuteOperation(pz::procedure<void> op)
{
    if (!m_operationQueue)
        return;
    if (pz::System::GetThreadID() == m_renderThread) {
        op();
        return;
    }
    m_operations.push_back(std::move(op));
}

// An operation that queues another is on the render thread, so the inner one runs inline. An
// operation that flushes the queue itself would run the walked entries again and free the running
// one, so a nested flush returns at once; only the entries walked are erased, so anything that
// still reaches the list during the walk waits for the next flush.
void CRenderer::FlushQueuedOperations()
{
    if (!m_operationQueue) {
        m_operationQueue = true;
        m_renderThread = pz::System::GetThreadID();
    }
    if (m_runningOperations)
        return;
    m_runningOperations = true;
    const std::size_t count = m_operations.size();
    for (std::size_t i = 0; i < count; ++i)
        m_operations[i]();
    m_operations.erase(m_operations.begin(), m_operations.begin() + count);
    m_runningOperations = false;
}

void CRenderer::EnableDrawCallBatching()
{
    if (m_drawCallBatching)
        return;
    if (m_pMainBatcher == nullptr)
        m_pMainBatcher = new CDrawCallBatcher(this, nullptr);
    m_drawCallBatching = m_pMainBatcher != nullptr;
}

// Off first, then the flush, so that nothing collected is lost.
void CRenderer::DisableDrawCallBatching()
{
    if (!m_drawCallBatching)
        return;
    m_drawCallBatching = false;
    m_pMainBatcher->Flush();
}

void CRenderer::FlushDrawCallBatcher()
{
    if (DrawCallBatching())
        m_pMainBatcher->Flush();
}

namespace {

// The entry with this id, searched from the last to the first; null when none.
CRenderer::TDrawCallBatch* FindBatch(pz::mbuffer<CRenderer::TDrawCallBatch>& batches, int32 id)
{
    for (std::size_t i = batches.size(); i > 0; --i) {
        if (batches[i - 1].m_id == id)
            return &batches[i - 1];
    }
    return nullptr;
}

} // namespace

void CRenderer::BeginDrawCallBatch(int32 id, uint32 attributes)
{
    if (FindBatch(m_drawCallBatches, id) != nullptr)
        return;
    TDrawCallBatch* entry = FindBatch(m_drawCallBatches, kFreeBatch);
    if (entry == nullptr) {
        if (m_drawCallBatches.size() >= kMaxDrawCallBatches)
            return;
        CDrawCallBatcher* batcher = new CDrawCallBatcher(this, this);
        if (batcher == nullptr)
            return;
        // Grown into a new block, so that a refused block keeps the open batches.
        pz::mbuffer<TDrawCallBatch> grown;
        const std::size_t count = m_drawCallBatches.size();
        if (!grown.set(count + 1)) {
            delete batcher;
            return;
        }
        for (std::size_t i = 0; i < count; ++i)
            grown[i] = m_drawCallBatches[i];
        grown[count].m_batcher = batcher;
        m_drawCallBatches = std::move(grown);
        entry = &m_drawCallBatches[count];
    }
    entry->m_id = id;
    entry->m_rasterizer = m_requestedRasterizer;
    entry->m_depthStencil = m_requestedDepthStencil;
    entry->m_blend = m_requestedBlend;
    entry->m_fragment = m_requestedFragment;
    entry->m_fragment.m_arrayColor = (attributes & EAttr_Color) != 0;
    for (int32 type = 0; type < 4; ++type)
        entry->m_textures[type] = GetActiveTexture(TTextureType(type));
    entry->m_attributes = attributes;
}

void CRenderer::FlushDrawCallBatch(int32 id)
{
    if (id == kFreeBatch || FindBatch(m_drawCallBatches, id) == nullptr)
        return;
    int32 lower = kFreeBatch;
    for (;;) {
        TDrawCallBatch* next = nullptr;
        for (TDrawCallBatch& batch : m_drawCallBatches) {
            if (batch.m_id > lower && batch.m_id <= id && (next == nullptr || batch.m_id < next->m_id))
                next = &batch;
        }
        if (next == nullptr)
            return;
        m_requestedRasterizer = next->m_rasterizer;
        m_requestedDepthStencil = next->m_depthStencil;
        m_requestedBlend = next->m_blend;
        m_requestedFragment = next->m_fragment;
        for (uint32 texture : next->m_textures)
            SetActiveTexture(texture);
        const int32 drawn = next->m_id;
        next->m_batcher->Flush();
        if (drawn == id)
            return;
        lower = drawn;
    }
}

void CRenderer::EndDrawCallBatch(int32 id)
{
    TDrawCallBatch* entry = FindBatch(m_drawCallBatches, id);
    if (entry == nullptr)
        return;
    FlushDrawCallBatch(id);
    entry->m_id = kFreeBatch;
}

void CRenderer::FlushDrawCalls()
{
    FlushDrawCallBatcher();
    int32 highest = kFreeBatch;
    for (const TDrawCallBatch& batch : m_drawCallBatches)
        highest = batch.m_id > highest ? batch.m_id : highest;
    FlushDrawCallBatch(highest);
}

// Lower ids are drawn before the batch that overflows, so drawing follows the ids.
void CRenderer::PreFlush(CDrawCallBatcher* batcher)
{
    for (std::size_t i = m_drawCallBatches.size(); i > 0; --i) {
        if (m_drawCallBatches[i - 1].m_batcher == batcher) {
            FlushDrawCallBatch(m_drawCallBatches[i - 1].m_id);
            return;
        }
    }
}

} // namespace renderer
