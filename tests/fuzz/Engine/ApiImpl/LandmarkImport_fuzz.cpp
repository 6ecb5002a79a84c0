// A landmark import of decoder items read from the input, played by the fake decoder on the import's worker: the import
// completes exactly once, and afterwards the store opens and holds whole batches of the points only (a prefix of the
// 1000-point batches).
//
// Input: records, each a kind byte and its operands: 0 a point inside the map (x, y: 2 bytes each, scaled over the map;
// elevation: 1 signed byte, in tenths), 1 a point right of the map (1 byte distance), 2 a name and description (1
// length byte each, then the bytes), 3 a progress item (1 byte percent), 4 the decoder fails at its end, 5 a run of
// points inside (2 bytes count, at most 3000), 6 the import is cancelled after that many ticks (1 byte).
#include "support/FakeSdk.h"
#include "support/FuzzPlatform.h"
#include "support/GeoCodecFakes.h"

#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Icon/IconImpl.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <QTreeTools/QTreeDef.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

class StoreSdk : public qortest::FakeSdk {
public:
    using qortest::FakeSdk::Produce;
    int Produce(qor::ILandmark*& out) override { return out = new qorImpl::CLandmark(), 0; }
    int Produce(qor::ILandmarkCategory*& out) override { return out = new qorImpl::CLandmarkCategory(), 0; }
};

class Heard : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int, qor::String) override { ++completions; }
    int completions = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    qorfuzz::StartPlatform();
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    if (!timer)
        return 0;
    const pz::Envelope<int> map = qttools::CQTOps::m_QTDefs.GetMapRect();
    qortest::GeoCodecFakes fakes;
    size_t points = 0;
    int cancelAfter = -1;
    for (size_t i = 0; i < size;) {
        const uint8_t kind = data[i++] % 7;
        auto byte = [&](uint8_t fallback = 0) { return i < size ? data[i++] : fallback; };
        switch (kind) {
        case 0: {
            const int x = byte() | byte() << 8, y = byte() | byte() << 8;
            const double elevation = static_cast<int8_t>(byte()) / 10.0;
            const int px = static_cast<int>(map.left + (static_cast<long long>(map.right - map.left) * x >> 16));
            const int py = static_cast<int>(map.top + (static_cast<long long>(map.bottom - map.top) * y >> 16));
            fakes.m_Play.push_back({geoparser::Point, u"", u"", {px, py, elevation, 0}});
            ++points;
            break;
        }
        case 1:
            fakes.m_Play.push_back({geoparser::Point, u"", u"", {map.right + byte(), 0, -2000, 0}});
            ++points;
            break;
        case 2: {
            std::u16string texts[2];
            for (std::u16string& text : texts)
                for (int n = byte(); n > 0 && i < size; --n)
                    text.push_back(static_cast<char16_t>(data[i++]));
            fakes.m_Play.push_back({geoparser::Description, texts[0], texts[1], {0, 0, 0, 0}});
            break;
        }
        case 3: fakes.m_Play.push_back({geoparser::Metadata, u"", u"", {0, 0, 0, byte() % 101}}); break;
        case 4: fakes.m_DecodeResults = {false}; break;
        case 5: {
            const int count = (byte() | byte() << 8) % 3001;
            for (int n = 0; n < count; ++n)
                fakes.m_Play.push_back({geoparser::Point, u"", u"", {n * 7, n * 3, -2000, n * 99 / 3000}});
            points += static_cast<size_t>(count);
            break;
        }
        default: cancelAfter = byte(); break;
        }
    }
    // An empty sequence reads the fakes' empty file instead.
    fakes.m_DecodeResults.resize(1, true);

    const std::string file = qorfuzz::ScratchPath("import.lmk");
    std::filesystem::remove(file);
    std::filesystem::remove(file + "-journal");
    StoreSdk sdk;
    qor::SDKPtr = &sdk;
    Heard heard;
    {
        auto made = qorImpl::CLandmarkStore::Produce(qorfuzz::ToU16(file).c_str(), u"fuzz", -1);
        qorfuzz::Check(made.second == 0 && made.first->Init(true, nullptr) == 0);
        qorImpl::CDataBuffer buffer("{}", 2);
        qorfuzz::Check(made.first->ImportLandmarks(buffer, qor::LFF_GeoJson, icon::IconImpl(-1), -1,
                           qor::Listener<qor::IProgressListener>(&heard)) == 0);
        for (int tick = 0; tick < 200000 && heard.completions == 0; ++tick) {
            if (tick == cancelAfter)
                made.first->CancelImportLandmarks();
            timer->TimerEvent();
            if (heard.completions == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        qorfuzz::Check(heard.completions == 1);
    }
    {
        auto reopened = qorImpl::CLandmarkStore::Produce(qorfuzz::ToU16(file).c_str(), nullptr, -1);
        qorfuzz::Check(reopened.first->Init(false, u"fuzz") == 0);
        int count = -1;
        reopened.first->GetLandmarksCount(count, -2);
        // Whole batches only: a count of full batches, or every point.
        qorfuzz::Check(count >= 0 && static_cast<size_t>(count) <= points);
        qorfuzz::Check(count % 1000 == 0 || static_cast<size_t>(count) == points);
    }
    for (int tick = 0; tick < 3; ++tick)
        timer->TimerEvent();
    qorfuzz::Check(heard.completions == 1);
    sdk.RunCleanups();
    qor::SDKPtr = nullptr;
    return 0;
}
