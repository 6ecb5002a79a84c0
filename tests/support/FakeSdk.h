#pragma once
// An SDK for the engine's API tests: it makes the engine's strings and lists, frees what it is
// handed back, keeps the registered clean-ups and counts what it did. ScopedFakeSdk installs one
// as qor::SDKPtr and, at its end, runs the clean-ups as the SDK's shut-down does.
#include <atomic>
#include <API/ExpiredContent.h>
#include <API/Sdk.h>
#include <API/String.h>
#include <Engine/ApiImpl/CString.h>
#include <Platform/Utils/Platform.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <API/FileSystem.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/GeographicAreaList.h>
#include "support/FakeLandmark.h"
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/ApiImpl/ChronometerImpl.h>
#include <API/Image.h>
#include <Icon/IconImpl.h>
#include "support/FakeMarker.h"
#include "support/FakeHandleObjects.h"

#include <string>
#include <vector>

namespace qortest {

using CStringList = qorImpl::CObjListImpl<qor::IString, qorImpl::CString, qor::String>;
using CIntList = qorImpl::CListImpl<int, int>;

class FakeSdk : public qor::ISdk {
public:
    FakeSdk() = default;
    FakeSdk(const FakeSdk&) = delete;
    FakeSdk& operator=(const FakeSdk&) = delete;
    // Clean-ups no one ran go now, as the SDK's shut-down runs them: a default instance made
    // through this SDK would otherwise outlive it and be what the next test's empty handles hold.
    // Only while the platform runs: its heap cannot take the objects back once it has stopped (a
    // fixture whose SDK outlives the platform runs the clean-ups in its TearDown).
    ~FakeSdk() override
    {
        qor::ISdk* const previous = qor::SDKPtr;
        if (pz::Platform::GetPlatformDataPtr()) {
            qor::SDKPtr = this;
            RunCleanups();
        }
        qor::SDKPtr = previous == this ? nullptr : previous;
    }
    int Produce(qor::IString*& out) override { return Made(out, new qorImpl::CString()); }
    int Produce(qor::IString*& out, const char* text, int length) override
    {
        return Made(out, new qorImpl::CString(text, length));
    }
    int Produce(qor::IString*& out, const char16_t* text, int length) override
    {
        return Made(out, new qorImpl::CString(text, length));
    }
    int Produce(qor::IString*& out, const char32_t* text, int length) override
    {
        return Made(out, new qorImpl::CString(text, length));
    }
    int Produce(qor::IList<qor::IString>*& out) override { return Made(out, new CStringList()); }
    int Produce(qor::IList<int>*& out) override { return Made(out, new CIntList()); }

    void Release(qor::IShared* object) override
    {
        ++m_Released;
        delete object;
    }
    void RegisterAPICleanup(void (*cleanup)()) override { m_Cleanups.push_back(cleanup); }
    const char* GetErrDetailsA(int code, bool) override
    {
        m_Details = "details " + std::to_string(code);
        return m_Details.c_str();
    }

    void RunCleanups()
    {
        for (auto cleanup : m_Cleanups)
            cleanup();
        m_Cleanups.clear();
    }

    // What every Produce answers; with m_bFail it makes nothing.
    int m_Result = 0;
    bool m_bFail = false;
    int m_Produced = 0;
    // Counted from any thread: objects may go on workers (a map tile's landmark icons).
    std::atomic<int> m_Released{0};
    std::vector<void (*)()> m_Cleanups;

    int Produce(qor::IDataBuffer*& out) override { return Made(out, new qorImpl::CDataBuffer()); }
    int Produce(qor::ITime*& out) override { return Made(out, new qorImpl::CTime()); }
    int Produce(qor::IList<qor::ExpiredContent>*& out) override
    {
        return Made(out, new qorImpl::CListImpl<qor::ExpiredContent, qor::ExpiredContent>());
    }
    int Produce(qor::IList<qor::FileSystemFile>*& out) override
    {
        return Made(out, new qorImpl::CListImpl<qor::FileSystemFile, qor::FileSystemFile>());
    }
    int Produce(qor::IList<qor::FileSystemFolder>*& out) override
    {
        return Made(out, new qorImpl::CListImpl<qor::FileSystemFolder, qor::FileSystemFolder>());
    }
    int Produce(qor::IParameter*& out) override { return Made(out, new qorImpl::CParameter()); }
    int Produce(qor::IParameter*& out, const qor::IString& key, const qor::IString& value,
                const qor::IString* name) override
    {
        return Made(out, new qorImpl::CParameter(key, value, name));
    }
    int Produce(qor::IList<qor::IParameter>*& out) override { return Made(out, new qorImpl::TParameterList()); }
    int Produce(qor::IChronometer*& out) override { return Made(out, new qorImpl::CChronometer()); }
    // The default icon: no icon (uid -1).
    int Produce(qor::IIcon*& out) override { return Made(out, new icon::IconImpl(0xFFFFFFFFu)); }
    qor::IIconDatabase* IconDatabase() override { return m_pIconDatabase; }
    int Produce(qor::IMarker*& out) override { return Made(out, new FakeMarker()); }
    qor::IIconDatabase* m_pIconDatabase = nullptr;

    int Produce(qor::ICoordinates*& out) override { return Made(out, new qorImpl::CCoordinates()); }
    // Category lists (a store's, the landmark stores collection's) hold the engine's categories.
    int Produce(qor::ILandmarkCategory*& out) override { return Made(out, new qorImpl::CLandmarkCategory()); }
    int Produce(qor::IList<qor::ICoordinates>*& out) override
    {
        return Made(out, new qorImpl::CObjListImpl<qor::ICoordinates, qorImpl::CCoordinates, qor::Coordinates>());
    }
    int Produce(qor::ICircleGeographicArea*& out) override { return Made(out, new qorImpl::CCircleGeographicArea()); }
    int Produce(qor::IRectangleGeographicArea*& out) override
    {
        return Made(out, new qorImpl::CRectangleGeographicArea());
    }
    int Produce(qor::IPolygonGeographicArea*& out) override { return Made(out, new qorImpl::CPolygonGeographicArea()); }
    int Produce(qor::ITilesCollectionGeographicArea*& out) override
    {
        return Made(out, new qorImpl::CTileCollectionGeographicArea());
    }
    int Produce(qor::IList<qor::IGeographicArea>*& out) override { return Made(out, new qorImpl::TGeographicAreaList()); }
    int Produce(qor::ILandmark*& out) override { return Made(out, new FakeLandmark()); }
    int Produce(qor::ISearchPreferences*& out) override { return Made(out, new qorImpl::CSearchPreferences()); }

    // Scenes, views, recorders, positions and traffic events.
    int Produce(qor::IScene*& out, bool) override { return Made(out, new FakeScene(&m_Scenes)); }
    // The default scene made on first need through the scene handle, as the SDK does.
    qor::IScene* DefScene(bool create) override
    {
        ++m_DefSceneAsked;
        if (!m_pDefScene && create)
            m_pDefScene = qor::MapScene::produce(false);
        return m_pDefScene ? m_pDefScene->get() : nullptr;
    }
    int Produce(qor::IMapView*& out, const qor::Listener<qor::IMapViewListener>&, int kind) override
    {
        return kind == 1 ? Made(out, new FakeMapView()) : Missing(out);
    }
    int Produce(qor::IRecorder*& out, std::shared_ptr<qor::RecorderConfiguration> config) override
    {
        return Made(out, new FakeRecorder(std::move(config)));
    }
    int Produce(qor::ILogMetadata*& out, const qor::String& path) override
    {
        return Made(out, new FakeLogMetadata(path->ConvertToString(0, -1)));
    }
    int Produce(qor::IRecordsFolder*& out, const qor::String&) override { return Made(out, new FakeRecordsFolder()); }
    int Produce(qor::IPositionService*& out) override
    {
        ++m_Produced;
        out = m_bFail ? nullptr : &m_PositionService;
        return m_bFail ? m_Result : 0;
    }
    int Produce(qor::IRouteTrafficEvent*& out) override { return Made(out, new FakeRouteTrafficEvent()); }
    int Produce(qor::IMarkerCollection*& out, int type, const qor::IString* name) override
    {
        return Made(out, new FakeMarkerCollection(type, name ? name->ConvertToString(0, -1) : ""));
    }
    SceneScript m_Scenes;
    int m_DefSceneAsked = 0;
    std::shared_ptr<qor::MapScene> m_pDefScene;
    FakeApiPositionService m_PositionService;

    // Routes and icon lists, for the records that hold them.
    int Produce(qor::IRoute*& out) override { return Made(out, new FakeRoute()); }
    int Produce(qor::IList<qor::IIcon>*& out) override
    {
        return Made(out, new qorImpl::CObjListImpl<qor::IIcon, FakeListIcon, qor::Image>());
    }

private:
    template <class I, class C> int Made(I*& out, C* made)
    {
        ++m_Produced;
        if (m_bFail) {
            delete made;
            out = nullptr;
            return m_Result;
        }
        out = made;
        return m_Result;
    }
    std::string m_Details;
};

class ScopedFakeSdk {
public:
    ScopedFakeSdk() { qor::SDKPtr = &m_Sdk; }
    ~ScopedFakeSdk()
    {
        m_Sdk.RunCleanups();
        qor::SDKPtr = nullptr;
    }
    FakeSdk* operator->() { return &m_Sdk; }
    FakeSdk& sdk() { return m_Sdk; }

private:
    FakeSdk m_Sdk;
};

} // namespace qortest
