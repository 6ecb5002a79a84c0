#pragma once
// A data provider listener that counts the provider's flushes (the framework tells its listeners
// to clean their data) and hears nothing else.
#include <DataProvider/DataProvider.h>

namespace qortest {

class FlushCounter : public dp::CDataProvider::IListener {
public:
    void OnNewTileData(dp::TTileId, bool, bool) override {}
    void OnNewZoneData(const pz::Envelope<int>&, bool, bool) override {}
    void OnDatasetReady(bool) override {}
    void CheckDataValidity() override {}
    void CleanAllDataset() override { ++flushes; }
    int flushes = 0;
};

} // namespace qortest
