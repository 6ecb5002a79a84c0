// The GPU object manager: registries, deletion lists, the texture-unit table, the active buffers
// and framebuffer, the byte counts and the rendering listeners.
#include <Renderer/TextureManager.h>

#include <Platform/IO/Log.h>
#include <Renderer/Renderer.h>
#include <Renderer/RendererTypes.h>
#include <Renderer/RenderingListener.h>

namespace renderer {

// A macro rather than a function, so that __FILE__ and __LINE__ name the place that logs.
#define QOR_GPU_LOG(level, ...) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "Renderer").LogA_(__VA_ARGS__)

namespace {

// Texture types per unit. The type value is the index into m_requested and m_bound, so it is
// tested against this before use.
constexpr uint32 kTypes = 4;

// Makes both entries equal, which leaves no bind pending, and makes no GL call. It therefore suits
// units that are new or whose context is gone.
void ResetUnit(CGPUObjectManager::TTextureUnit& unit)
{
    for (uint32 type = 0; type < kTypes; ++type)
        unit.m_requested[type] = unit.m_bound[type] = kNoGLObject;
}

} // namespace

CGPUObjectManager::CGPUObjectManager(CRenderer* renderer) : m_renderer(renderer) {}

CGPUObjectManager::~CGPUObjectManager()
{
    m_renderer = nullptr;
}

// Files the object under its GL name in the registry of its own type and returns that name. If the
// name is taken, the earlier record stays and the caller gets kNoGLObject.
template <class TObj> uint32 CGPUObjectManager::AddObjectToMap(const TObj& object)
{
    TObjectData<TObj>& data = DataOf(&object);
    // Counted before the duplicate test: the GL object exists either way.
    data.m_memoryUsed += object.m_size;
    // Has to follow the addition, or the peak would miss the object just counted.
    AdjustMaxMemoryUse();
    if (data.m_objects.find(object.m_id) != data.m_objects.end()) {
        QOR_GPU_LOG(eWarning, "<%s> CGPUObjectManager::AddObjectToMap - id %u already inserted, real id %u, object type %u",
                    PZ_FUNC_NAME, object.m_id, object.m_id, object.m_objectType);
        return kNoGLObject;
    }
    data.m_objects.insert(pz::pair<const uint32, TObj>(object.m_id, object));
    return object.m_id;
}

// The template body is visible only in this source file, while the loading code calls it from
// another. These lines provide the three versions it links against; a further object type would
// need its own.
template uint32 CGPUObjectManager::AddObjectToMap(const TTexture&);
template uint32 CGPUObjectManager::AddObjectToMap(const TBufferObject&);
template uint32 CGPUObjectManager::AddObjectToMap(const TFramebuffer&);

// Takes the object out of the registry without touching GL; the GL name is released later by
// DeleteRegisteredObjects. A second deletion of the same id finds no record, logs a warning and
// returns false.
template <class TObject> bool CGPUObjectManager::AddObjectToDeletionList(TObjectData<TObject>& data, uint32 id)
{
    auto it = data.m_objects.find(id);
    if (it == data.m_objects.end()) {
        QOR_GPU_LOG(eWarning, "<%s> CGPUObjectManager::AddObjectToDeletionList - id %u not found", PZ_FUNC_NAME, id);
        return false;
    }
    return MoveToDeletionList(data, it);
}

// On success the iterator is moved on to the next record, so a caller can loop with it. On failure
// it still points at the record, which stays registered.
template <class TObject>
bool CGPUObjectManager::MoveToDeletionList(TObjectData<TObject>& data, typename pz::map<uint32, TObject>::iterator& it)
{
    // The list's size before and after push_back is how a failed growth is noticed.
    const size_t pending = data.m_deletionList.size();
    data.m_deletionList.push_back(it->second);
    // A list that cannot grow keeps the object registered rather than losing its GL name.
    if (data.m_deletionList.size() == pending)
        return false;
    // Erasing destroys the record the iterator points to, so the copy has to be in the list by
    // now.
    it = data.m_objects.erase(it);
    return true;
}

// From here on SetActiveTexture no longer finds the id in the registry, though the GL texture
// lives and its bytes stay counted until the deletion list is worked off.
bool CGPUObjectManager::DeleteTexture(uint32 id)
{
    return AddObjectToDeletionList(m_textures, id);
}

bool CGPUObjectManager::DeleteBufferObject(uint32 id)
{
    return AddObjectToDeletionList(m_buffers, id);
}

bool CGPUObjectManager::DeleteFramebuffer(uint32 id)
{
    return AddObjectToDeletionList(m_framebuffers, id);
}

// Gives each listed GL name to the callback and only then takes its bytes off the count. The list
// is emptied at the end, so a second call does not release the same names again.
template <class TObject, class TRelease>
void CGPUObjectManager::ReleasePending(TObjectData<TObject>& data, TRelease release)
{
    for (const TObject& object : data.m_deletionList) {
        release(object.m_id);
        data.m_memoryUsed -= object.m_size;
    }
    data.m_deletionList.clear();
}

void CGPUObjectManager::DeleteRegisteredObjects()
{
    ReleasePending(m_textures, [this](uint32 id) {
        m_renderer->ReleaseTexture(id);
        // GL may hand a released name out again. A unit entry still holding it would make the new
        // texture look bound there, and its bind would be skipped.
        ForgetTexture(id);
    });
    ReleasePending(m_buffers, [this](uint32 id) { m_renderer->ReleaseVBO(id); });
    ReleasePending(m_framebuffers, [this](uint32 id) { m_renderer->ReleaseFramebuffer(id); });
}

// The GL objects died with the context, so their bytes are no longer in use; the peak stays.
template <class TObject> void CGPUObjectManager::ForgetPending(TObjectData<TObject>& data)
{
    for (const TObject& object : data.m_deletionList)
        data.m_memoryUsed -= object.m_size;
    data.m_deletionList.clear();
}

// The counterpart of DeleteRegisteredObjects for a lost context: the same three lists are emptied
// and their bytes taken off, but no GL release is called.
void CGPUObjectManager::ClearDeletionLists()
{
    ForgetPending(m_textures);
    ForgetPending(m_buffers);
    ForgetPending(m_framebuffers);
}

// One record at a time: when the list cannot grow, the rest stay registered, so their GL names
// and bytes stay known and the next clean-up or the teardown moves them.
template <class TObject> void CGPUObjectManager::MoveAllToDeletionList(TObjectData<TObject>& data)
{
    auto it = data.m_objects.begin();
    // The body is empty because MoveToDeletionList advances the iterator itself. Its false result
    // must end the loop, since the iterator would otherwise stay on the same record forever.
    while (it != data.m_objects.end() && MoveToDeletionList(data, it)) {
    }
}

void CGPUObjectManager::CleanAllObjects(bool deleteGLObjects)
{
    MoveAllToDeletionList(m_textures);
    MoveAllToDeletionList(m_buffers);
    MoveAllToDeletionList(m_framebuffers);
    // Called last, so that every record that could be moved is already on a deletion list when the
    // renderer clears up.
    m_renderer->ClearOpenGLObjects(deleteGLObjects);
}

// Keeps the bare pointer and takes no ownership. A listener has to unregister before it is
// destroyed, because NotifyObservers calls through this pointer.
void CGPUObjectManager::RegisterObserver(IRenderingListener* listener)
{
    pz::ThreadSyncLock lock(m_observersSync);
    m_observers.insert(listener);
}

void CGPUObjectManager::UnregisterObserver(IRenderingListener* listener)
{
    // On another thread this waits for a running NotifyObservers to finish its walk, so after the
    // return no ContextReset call from that walk is still under way.
    pz::ThreadSyncLock lock(m_observersSync);
    m_observers.erase(listener);
}

void CGPUObjectManager::NotifyObservers()
{
    {
        // The lock is recursive, so a listener may register or unregister (itself or another)
        // from inside ContextReset; each step looks the next listener up afresh, so the walk
        // never holds a position that such a change could invalidate.
        pz::ThreadSyncLock lock(m_observersSync);
        auto it = m_observers.begin();
        while (it != m_observers.end()) {
            IRenderingListener* listener = *it;
            listener->ContextReset();
            // Finds the first listener ordered after the one just called, even if that one has
            // removed itself. With A < B < C, B may unregister and C is still reached; a listener
            // added before B in that order is not called in this round.
            it = m_observers.upper_bound(listener);
        }
    }
    // The recorded bindings belong to the old context and would make later updates skip binds that
    // are needed. As this follows the listeners, textures they requested in ContextReset are
    // cleared too.
    const uint32 units = UnitsInUse();
    for (uint32 unit = 0; unit < units; ++unit)
        ResetUnit(m_textureUnits[unit]);
    m_activeVertexBuffer = m_activeIndexBuffer = m_activeFramebuffer = kNoGLObject;
}

void CGPUObjectManager::SetTextureUnitsCount(uint32 count)
{
    const size_t old = m_textureUnits.size();
    if (count == old)
        return;
    // A failed resize leaves the table empty, which is the count 0 wanted then.
    if (!m_textureUnits.set(count))
        return;
    // Only added units are reset: growing from 2 to 8 covers units 2 to 7. When the table shrinks,
    // the loop does not run.
    for (size_t unit = old; unit < count; ++unit)
        ResetUnit(m_textureUnits[unit]);
}

const CGPUObjectManager::TTextureUnit* CGPUObjectManager::GetTextureUnit(uint32 unit) const
{
    return unit < m_textureUnits.size() ? &m_textureUnits[unit] : nullptr;
}

// Only records the choice; GL is switched later by the update methods or by CreateTexture. A unit
// beyond the table is accepted, and ActiveUnit then returns null, which its callers test for.
void CGPUObjectManager::SetActiveTextureUnit(uint32 unit)
{
    m_activeTextureUnit = unit;
    if (unit > m_maxUsedTextureUnit)
        m_maxUsedTextureUnit = unit;
}

// The smaller of the table size and the highest unit used plus one. With 16 units and a highest
// used unit of 2, the loops visit 3; an empty table gives 0.
uint32 CGPUObjectManager::UnitsInUse() const
{
    const size_t count = m_textureUnits.size();
    return uint32(count < size_t(m_maxUsedTextureUnit) + 1 ? count : size_t(m_maxUsedTextureUnit) + 1);
}

CGPUObjectManager::TTextureUnit* CGPUObjectManager::ActiveUnit()
{
    return m_activeTextureUnit < m_textureUnits.size() ? &m_textureUnits[m_activeTextureUnit] : nullptr;
}

const CGPUObjectManager::TTextureUnit* CGPUObjectManager::ActiveUnit() const
{
    return GetTextureUnit(m_activeTextureUnit);
}

// Notes the texture as requested on the active unit and leaves the bind to the update methods.
// Passing kNoGLObject changes nothing; ResetActiveTexture is the way to clear an entry.
void CGPUObjectManager::SetActiveTexture(uint32 id)
{
    if (id == kNoGLObject)
        return;
    TTextureUnit* unit = ActiveUnit();
    // Spares the registry lookup when the same texture is set again. It looks only at the type set
    // last, so a repeat of another type takes the full path with the same result.
    if (unit && unit->m_requested[m_lastTextureType] == id)
        return;
    auto it = m_textures.m_objects.find(id);
    if (it == m_textures.m_objects.end()) {
        QOR_GPU_LOG(eError, "<%s> CGPUObjectManager::SetActiveTexture failed to find %i texture!", PZ_FUNC_NAME,
                    int32(id));
        return;
    }
    const uint32 type = it->second.m_textureType;
    // Guards the array index below and also keeps m_lastTextureType in range for the shortcut
    // above.
    if (!unit || type >= kTypes)
        return;
    unit->m_requested[type] = id;
    m_lastTextureType = type;
}

void CGPUObjectManager::ResetActiveTexture(TTextureType type)
{
    TTextureUnit* unit = ActiveUnit();
    // The bound entry is left alone, so the next update sees a difference and binds name 0.
    if (unit && uint32(type) < kTypes)
        unit->m_requested[type] = kNoGLObject;
}

uint32 CGPUObjectManager::GetActiveTexture(TTextureType type) const
{
    const TTextureUnit* unit = ActiveUnit();
    // Answers what was requested, which GL may not have bound yet.
    return unit && uint32(type) < kTypes ? unit->m_requested[type] : kNoGLObject;
}

// GL's active unit must already be this one and the unit must lie inside the table; the callers
// see to both. Bound is set to requested afterwards so that the pair counts as up to date.
void CGPUObjectManager::BindUnitType(uint32 unit, uint32 type)
{
    TTextureUnit& entry = m_textureUnits[unit];
    m_renderer->BindTexture(TTextureType(type), entry.m_requested[type]);
    entry.m_bound[type] = entry.m_requested[type];
}

void CGPUObjectManager::UpdateTextureUnit(uint32 unit)
{
    if (unit >= m_textureUnits.size())
        return;
    // The switch happens even when no bind is pending, so GL is on this unit after the call.
    if (unit != m_glTextureUnit) {
        m_renderer->UpdateActiveTextureUnit(unit);
        m_glTextureUnit = unit;
    }
    const TTextureUnit& entry = m_textureUnits[unit];
    // The test runs before the decrement, so an unsigned counter goes 3, 2, 1, 0 and stops without
    // wrapping.
    for (uint32 type = kTypes; type-- > 0;) {
        if (entry.m_requested[type] != entry.m_bound[type])
            BindUnitType(unit, type);
    }
}

void CGPUObjectManager::UpdateTextureUnit(uint32 unit, TTextureType type)
{
    if (unit >= m_textureUnits.size() || uint32(type) >= kTypes)
        return;
    if (unit != m_glTextureUnit) {
        m_renderer->UpdateActiveTextureUnit(unit);
        m_glTextureUnit = unit;
    }
    const TTextureUnit& entry = m_textureUnits[unit];
    // Differences in the unit's other types stay pending for a later update.
    if (entry.m_requested[type] != entry.m_bound[type])
        BindUnitType(unit, uint32(type));
}

// Without force, only entries that differ are bound and the chosen active unit is kept. With
// force, every type of each unit in use is bound again: 3 units make 12 binds. Counting down then
// leaves unit 0 active, both in GL and in m_activeTextureUnit.
bool CGPUObjectManager::UpdateAllTextureUnits(bool force)
{
    const uint32 units = UnitsInUse();
    bool bound = false;
    for (uint32 unit = units; unit-- > 0;) {
        const TTextureUnit& entry = m_textureUnits[unit];
        if (force) {
            m_renderer->UpdateActiveTextureUnit(unit);
            m_glTextureUnit = m_activeTextureUnit = unit;
        }
        for (uint32 type = kTypes; type-- > 0;) {
            if (!force && entry.m_requested[type] == entry.m_bound[type])
                continue;
            // GL is switched only once a bind is due, so units without changes cost no call.
            if (unit != m_glTextureUnit) {
                m_renderer->UpdateActiveTextureUnit(unit);
                m_glTextureUnit = unit;
            }
            BindUnitType(unit, type);
            bound = true;
        }
    }
    return force || bound;
}

// Makes the same comparison as an unforced UpdateAllTextureUnits but without GL calls; true means
// that such a call would bind nothing.
bool CGPUObjectManager::AllTextureUnitsUpdated() const
{
    const uint32 units = UnitsInUse();
    for (uint32 unit = 0; unit < units; ++unit) {
        const TTextureUnit& entry = m_textureUnits[unit];
        for (uint32 type = 0; type < kTypes; ++type) {
            if (entry.m_requested[type] != entry.m_bound[type])
                return false;
        }
    }
    return true;
}

void CGPUObjectManager::ForgetTexture(uint32 id)
{
    const uint32 units = UnitsInUse();
    for (uint32 unit = 0; unit < units; ++unit) {
        TTextureUnit& entry = m_textureUnits[unit];
        for (uint32 type = 0; type < kTypes; ++type) {
            if (entry.m_requested[type] == id)
                entry.m_requested[type] = kNoGLObject;
            if (entry.m_bound[type] == id)
                entry.m_bound[type] = kNoGLObject;
        }
    }
}

// Works on either active-buffer member through the reference, which changes only after a
// successful bind. The equality test comes first, so id 0 with nothing active succeeds, while id 0
// with a buffer active is looked up like any other id. Unbinding is the job of the reset methods.
bool CGPUObjectManager::BindBuffer(uint32& active, uint32 id, uint32 isIndexBuffer)
{
    if (id == active)
        return true;
    auto it = m_buffers.m_objects.find(id);
    if (it == m_buffers.m_objects.end() || it->second.m_isIndexBuffer != isIndexBuffer)
        return false;
    m_renderer->BindVBO(isIndexBuffer ? EVBO_Index : EVBO_Vertex, it->second.m_id);
    active = id;
    return true;
}

void CGPUObjectManager::SetActiveVertexBuffer(uint32 id)
{
    // The error is logged both for an unknown id and for a buffer registered as the other kind.
    if (!BindBuffer(m_activeVertexBuffer, id, 0))
        QOR_GPU_LOG(eError, "<%s> CGPUObjectManager::SetActiveVertexBuffer failed to find %i vertex buffer!",
                    PZ_FUNC_NAME, int32(id));
}

void CGPUObjectManager::SetActiveIndexBuffer(uint32 id)
{
    if (!BindBuffer(m_activeIndexBuffer, id, 1))
        QOR_GPU_LOG(eError, "<%s> CGPUObjectManager::SetActiveIndexBuffer failed to find %i index buffer!",
                    PZ_FUNC_NAME, int32(id));
}

void CGPUObjectManager::ResetActiveVertexBuffer()
{
    m_activeVertexBuffer = kNoGLObject;
    // Bound unconditionally, even if no buffer was recorded as active.
    m_renderer->BindVBO(EVBO_Vertex, 0);
}

void CGPUObjectManager::ResetActiveIndexBuffer()
{
    m_activeIndexBuffer = kNoGLObject;
    m_renderer->BindVBO(EVBO_Index, 0);
}

void CGPUObjectManager::UpdateBuffer(uint32 id, const void* data, uint32 offset, uint32 size)
{
    auto it = m_buffers.m_objects.find(id);
    if (it == m_buffers.m_objects.end()) {
        QOR_GPU_LOG(eError, "<%s> CGPUObjectManager::UpdateBuffer failed to find %i buffer!", PZ_FUNC_NAME,
                    int32(id));
        return;
    }
    const TBufferObject& buffer = it->second;
    // Must precede the subtraction, which is unsigned and would wrap for an offset past the end.
    if (offset >= buffer.m_size)
        return;
    const uint64 room = buffer.m_size - offset;
    // A write past the end is shortened: 50 bytes at offset 80 of a 100-byte buffer become 20. The
    // room is narrowed to 32 bits only when it is below size, so nothing is cut off.
    const uint32 length = room < size ? uint32(room) : size;
    m_renderer->UpdateVBO(buffer.m_id, buffer.m_isIndexBuffer == 1 ? EVBO_Index : EVBO_Vertex, data, offset, length);
}

void CGPUObjectManager::SetActiveFramebuffer(uint32 id)
{
    if (id == m_activeFramebuffer)
        return;
    // Stands for the screen framebuffer, which has no record, so it is handled before the lookup.
    if (id == kNoGLObject) {
        m_renderer->BindFramebuffer(kNoGLObject);
        m_activeFramebuffer = id;
        return;
    }
    auto it = m_framebuffers.m_objects.find(id);
    if (it == m_framebuffers.m_objects.end()) {
        QOR_GPU_LOG(eError, "<%s> CGPUObjectManager::SetActiveFramebuffer failed to find %i framebuffer!",
                    PZ_FUNC_NAME, int32(id));
        // An unknown id leaves the previous framebuffer bound and recorded.
        return;
    }
    m_renderer->BindFramebuffer(it->second.m_id);
    m_activeFramebuffer = id;
}

void CGPUObjectManager::SetDefaultFramebuffer()
{
    if (m_activeFramebuffer == kNoGLObject)
        return;
    m_activeFramebuffer = kNoGLObject;
    m_renderer->BindFramebuffer(kNoGLObject);
}

// Objects waiting on a deletion list are still included, since their bytes come off only when the
// list is worked off.
uint64 CGPUObjectManager::GetCurMemoryUsed() const
{
    return m_textures.m_memoryUsed + m_buffers.m_memoryUsed + m_framebuffers.m_memoryUsed;
}

void CGPUObjectManager::AdjustMaxMemoryUse()
{
    const uint64 used = GetCurMemoryUsed();
    if (used > m_maxMemoryUsed)
        m_maxMemoryUsed = used;
}

// The first number is the highest total reached; the texture and buffer numbers are the bytes
// counted at this moment, so after deletions they can add up to less.
void CGPUObjectManager::PrintPeakMemoryUse() const
{
    QOR_GPU_LOG(eInfo, "<%s> GPU memory peak: %lld bytes (textures: %lld bytes) (buffers: %lld bytes)", PZ_FUNC_NAME,
                (long long)m_maxMemoryUsed, (long long)m_textures.m_memoryUsed, (long long)m_buffers.m_memoryUsed);
}

} // namespace renderer
