#pragma once
// A data provider of the map view as the controller reaches it: its data source and parameter
// ids, and what the controller asks of every provider (flush, cancel, offline grab, tiles). Until
// the providers land here the operations do nothing; each provider overrides what it keeps.
#include <DataProvider/Tile.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>

namespace dp {

// The data source of a provider (1: the map); 0 selects every provider in a cancel.
using TSourceId = unsigned int;
using TParamId = unsigned int;

class CDataProvider {
public:
    CDataProvider(TSourceId source, TParamId param) : m_Source(source), m_Param(param) {}
    virtual ~CDataProvider() = default;
    CDataProvider(const CDataProvider&) = delete;
    CDataProvider& operator=(const CDataProvider&) = delete;

    TSourceId GetSourceId() const { return m_Source; }
    TParamId GetParamId() const { return m_Param; }
    // Drops the data decoded so far: the maps changed.
    virtual void FlushData() {}
    virtual void CancelAllRequests() {}
    // Fetches and keeps the data inside the envelope for offline use.
    virtual void GrabOfflineData(const pz::Envelope<int>& envelope) { (void)envelope; }
    // Starts fetching and keeping the data inside the envelope: callback hears status 0 when the
    // grab starts and 2 with its result when it ends. False, and no callback, when the provider
    // cannot grab.
    virtual bool GrabOfflineData(const pz::Envelope<int>& envelope, TAsyncOpCallback callback,
                                 pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer)
    {
        (void)envelope, (void)callback, (void)transfer;
        return false;
    }
    // Starts or finds the load of a tile; empty when the provider has none.
    virtual pz::shared_ptr<ITile> LoadTile(uint64 tileId, TTileLoadCallback loaded)
    {
        (void)tileId, (void)loaded;
        return pz::shared_ptr<ITile>();
    }

private:
    TSourceId m_Source;
    TParamId m_Param;
};

} // namespace dp
