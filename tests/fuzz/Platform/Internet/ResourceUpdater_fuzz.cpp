// Answer chunks of the resource updater from outside, offered in random pieces the way the
// observer's pipeline offers them (bytes not taken come again in front of the next ones, the
// rest goes to EndChunk). Whatever the chunks name, nothing may appear outside the download
// folder, and no unfinished "._dw" file may stay behind a finished chunk.
//
// Input: byte 0 seeds the piece sizes; then chunks, each a 16-bit little-endian length and
// that many bytes (the last one cut where the input ends).
#include "support/FuzzPlatform.h"
#include <Platform/Internet/ResourceUpdater.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace pz;

namespace {

class FuzzUpdaterListener : public ResourceUpdater::IResourceUpdaterListener {
public:
    void ResourceUpdateFinish(uint32, int32) override {}
    void ResourceReady(const wchar*) override {}
    void ResourceUpdated(const wchar*, int32) override {}
    const char* GetReqURL() const override { return nullptr; }
    uint32 GetReqId() const override { return 77; }
    pair<const uint32*, const uint32*> GetRequiredExceptions() const override
    {
        return pair<const uint32*, const uint32*>();
    }
    HTTPConnectionPool::ITransfer* GetTransferStats() override { return nullptr; }
};

struct FuzzUpdaterSetUp {
    FuzzUpdaterSetUp()
    {
        qorfuzz::StartPlatform();
        root = qorfuzz::ScratchPath("updater");
        std::filesystem::create_directories(root + "/res");
        std::filesystem::create_directories(root + "/data");
        Platform::GetPlatformData()->m_pSystem->SetAppPaths(qorfuzz::ToU16(root + "/res").c_str(), true,
                                                            qorfuzz::ToU16(root + "/data").c_str(), true);
        updater = new ResourceUpdater(&listener);
        // Without a running main timer the check timer does not start; the folders are set.
        updater->Init(u"Data/Temporary/ResDownload", vector<StringW>());
        download = root + "/res/Data/Temporary/ResDownload";
    }
    std::string root;
    std::string download;
    FuzzUpdaterListener listener;
    ResourceUpdater* updater = nullptr;
};

FuzzUpdaterSetUp& SetUp()
{
    static FuzzUpdaterSetUp s;
    return s;
}

// Offers one chunk's bytes in pieces, carrying what the updater leaves.
void OfferChunk(ResourceUpdater& u, const uint8_t* data, size_t size, uint32& x)
{
    std::string carry;
    for (size_t at = 0; at < size;) {
        x = x * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(size - at, (x >> 16) % 700 + 1);
        carry.append(reinterpret_cast<const char*>(data + at), piece);
        at += piece;
        uint32 taken = static_cast<uint32>(carry.size());
        if (const int32 r = u.DecodedDataChunk(reinterpret_cast<const signed char*>(carry.data()), &taken)) {
            u.HttpRequestCompleted(r); // the transfer ends with the updater's result
            return;
        }
        if (taken > carry.size())
            std::abort();
        carry.erase(0, taken);
    }
    u.EndChunk(carry.empty() ? nullptr : reinterpret_cast<const signed char*>(carry.data()),
               static_cast<uint32>(carry.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FuzzUpdaterSetUp& s = SetUp();
    uint32 x = data[0] | 1u;
    for (size_t at = 1; at + 2 <= size;) {
        const size_t n = std::min<size_t>(size - at - 2, data[at] | (size_t(data[at + 1]) << 8));
        OfferChunk(*s.updater, data + at + 2, n, x);
        at += 2 + n;
    }
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(s.root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        const bool inside = path.compare(0, s.download.size() + 1, s.download + "/") == 0;
        if (it->is_directory()) {
            // Only the download folder's own ancestors may exist beside it.
            if (!inside && s.download.compare(0, path.size() + 1, path + "/") != 0 && path != s.download &&
                path != s.root + "/data")
                std::abort();
            continue;
        }
        if (!inside)
            std::abort(); // written outside the download folder
        if (path.size() > 4 && path.compare(path.size() - 4, 4, "._dw") == 0)
            std::abort(); // an unfinished file left behind a finished chunk
    }
    // A failed request empties the download folder for the next input.
    s.updater->HttpRequestCompleted(-1);
    return 0;
}
