// Map styles of a map view: by content id, by file, from bytes, and the content store's updates.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/DebugImpl.h>
#include <Engine/ApiImpl/OpenGLContext.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Sphere/IScreen.h>
#include <Sphere/IView.h>

#include <memory>
#include <new>
#include <string>

namespace qorImpl {

namespace {
const char16_t kExternalStylePath[] = u"__External__";
constexpr int kExternalStylePathLength = 12;

std::string StyleFileNameUtf8(const CString& path)
{
    const pz::StringW file = pz::Files::ExtractFile(path.GetData());
    return CString(file.GetPtr(), static_cast<int>(file.GetLength())).ConvertToString(0, -1);
}
} // namespace

bool CMapView::MustPostpone() const
{
    return !IsValid() || (m_screen != nullptr && m_screen->GetContext().IsDelayedInitRequired());
}

int CMapView::PostponeUntilDrawable(pz::procedure<int> replay, bool askFrame)
{
    if (!MustPostpone())
        return 1;
    if (!IsValid())
        return DeferUntilInitialised(std::move(replay)) ? 0 : -2;
    if (!AddDelayedInitBatch(std::move(replay)))
        return -2;
    if (askFrame)
        NotifyNeedsRender();
    return 0;
}

int CMapView::SetMapStyleById(long id, bool animated)
{
    const CContentStore* store = SDK::GetContentStore(false);
    const CString path = store ? store->GetContentStylePathById(id) : CString();
    if (path.GetLength() == 0)
        return -11;
    return SetMapStyleByPath(path, animated);
}

int CMapView::SetMapStyleByPath(const CString& path, bool animated)
{
    // A read-only probe: the query must not create or delete files in the caller's folders.
    if (!m_renderState || path.GetLength() == 0 || !pz::Files::CanReadPath(path.GetData()))
        return -11;
    TRenderState& state = *m_renderState;
    state.m_stylePath.Assign(path);
    const CString held(path);
    const int postponed = PostponeUntilDrawable(
        pz::procedure<int>([this, held, animated] { return SetMapStyleByPath(held, animated); }), true);
    if (postponed <= 0)
        return postponed;

    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "I")
        .LogA("<%s><%s> Set map style: %s", "SDK", PZ_FUNC_NAME,
              StyleFileNameUtf8(path).c_str());
    const int code = ChangeStyle(animated, [this, &path](unsigned long* id) {
        return m_view->SetStyleFromProtoFile(path.GetData(), true, id);
    });
    if (code != 0)
        state.m_stylePath.Assign(u"", 0);
    return code;
}

int CMapView::ChangeStyle(bool animated, const pz::function<int, unsigned long*>& load)
{
    TRenderState& state = *m_renderState;
    const OpenGLContext* context = m_screen ? &m_screen->GetContext() : nullptr;
    if (context)
        context->MakeCurrent();
    if (state.m_frameBegun)
        DoViewTransition(animated);
    BeginApplyMapStyle();
    unsigned long id = 0;
    const int code = m_view ? SDK::GetQorFromSphereError(load(&id)) : -11;
    if (code != 0) {
        DoViewTransition(false);
        // Left current, the host's context could not be taken by its render thread afterwards.
        if (context)
            context->DoneCurrent();
        return -11;
    }
    EndApplyMapStyle();
    if (context)
        context->DoneCurrent();
    state.m_styleId = static_cast<long long>(id);
    MapStyleChanged(static_cast<long>(state.m_styleId),
                    qor::String(state.m_stylePath.GetData(), state.m_stylePath.GetLength()));
    return 0;
}

int CMapView::SetMapStyle(const qor::IDataBuffer& buffer, bool animated)
{
    if (!m_renderState)
        return -2;
    // The repetition holds its own copy; a call that runs now (the repetition itself included)
    // reads the caller's bytes in place rather than copying a style of megabytes once more.
    if (MustPostpone()) {
        std::shared_ptr<CDataBuffer> held = std::make_shared<CDataBuffer>(buffer.GetBytes(), static_cast<size_t>(buffer.GetSize()));
        // A postponed call without its bytes would load an empty style.
        if (held->GetSize() != buffer.GetSize())
            return -14;
        const int postponed = PostponeUntilDrawable(
            pz::procedure<int>([this, held, animated] { return SetMapStyle(*held, animated); }), false);
        if (postponed <= 0)
            return postponed;
    }

    // The path is the buffer's mark before the load: a rejected buffer leaves it so.
    m_renderState->m_stylePath.Assign(kExternalStylePath, kExternalStylePathLength);
    return ChangeStyle(animated, [this, &buffer](unsigned long* id) {
        return m_view->SetStyleFromProtoBuffer(static_cast<const unsigned char*>(buffer.GetBytes()), buffer.GetSize(), id);
    });
}

int CMapView::UpdateCurrentStyleFromJson(const qor::IDataBuffer& json)
{
    if (!IsValid() || !m_renderState)
        return -2;
    TRenderState& state = *m_renderState;
    if (state.m_stylePath.GetLength() == 0) {
        const CContentStore* store = SDK::GetContentStore(false);
        if (store)
            state.m_stylePath.Assign(store->GetDefContentStylePath());
    }
    std::shared_ptr<pz::BinMem> result;
    try {
        result = std::make_shared<pz::BinMem>();
    } catch (const std::bad_alloc&) {
        return -14;
    }
    if (!result->Open(1024, true))
        return -14;
    CDebug* debug = SDK::GetDebug();
    if (debug == nullptr)
        return -4;
    pz::BinMem input(const_cast<void*>(json.GetBytes()), static_cast<unsigned long>(json.GetSize()), false);
    const pz::weak_ptr<IView> target(m_view);
    // The converter may report after the view is gone while its scene view lives on: the API
    // handle tells whether this view still exists, and is held while the completion uses it.
    std::weak_ptr<qor::Canvas> handle;
    try {
        handle = GetApiHandle();
    } catch (const std::bad_weak_ptr&) {
    }
    // The conversion may report on any thread: the load goes through the same postponing as the
    // setters, so its GL work runs on the render thread with the context current.
    return debug->ConvertStyleJsonToProto(input, *result, pz::function<void, int>([this, handle, target, result](int code) {
        const std::shared_ptr<qor::Canvas> alive = handle.lock();
        if (code != 0 || !alive || target.expired())
            return;
        PostponeAndRun(pz::procedure<int>([this, target, result] {
            const pz::shared_ptr<IView> view = target.lock();
            if (!view)
                return 0;
            const OpenGLContext* context = m_screen ? &m_screen->GetContext() : nullptr;
            if (context)
                context->MakeCurrent();
            const int loaded = view->SetStyleFromProtoBuffer(result->GetBuffer(), static_cast<int>(result->GetSize()), nullptr);
            if (context)
                context->DoneCurrent();
            if (loaded == 0 && m_renderState)
                MapStyleChanged(static_cast<long>(m_renderState->m_styleId),
                                qor::String(m_renderState->m_stylePath.GetData(), m_renderState->m_stylePath.GetLength()));
            return 0;
        }));
    }));
}

void CMapView::PostponeAndRun(pz::procedure<int> work)
{
    if (PostponeUntilDrawable(work, true) > 0)
        work();
}

const qor::IString& CMapView::GetMapStylePath() const
{
    static const CString none;
    return m_renderState ? m_renderState->m_stylePath : none;
}

long CMapView::GetMapStyleId() const { return m_renderState ? static_cast<long>(m_renderState->m_styleId) : 0; }

void CMapView::StyleUpdated(unsigned long styleId, const pz::StringW& path)
{
    if (!m_renderState || static_cast<long long>(styleId) != m_renderState->m_styleId)
        return;
    m_renderState->m_stylePath.Assign(u"", 0);
    SetMapStyleByPath(CString(path.GetPtr(), static_cast<int>(path.GetLength())), false);
}

void CMapView::MapStyleChanged(const long& id, const qor::String& path)
{
    m_listener.NotifyMember(&qor::IMapViewListener::onMapStyleChanged, id, path);
}

} // namespace qorImpl
