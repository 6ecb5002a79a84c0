#pragma once
// A tiles downloader listener that writes down every report as a line, for the downloaders'
// tests: "down <id hex> <stamp> [<hex of the data from its position>]", "same <id hex> <stamp>"
// or "fail <id hex> <error>". Reports come on transfer threads; the lines are read under a lock.
#include "../../Src/DataProvider/Src/TilesDownloader/TilesDownloader.h"

#include "support/OnlineDownloaderFixture.h"
#include "support/SpacedHex.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {

class RecordingTilesListener : public dp::online::CTilesDownloader::IListener {
public:
    static std::string IdText(dp::TTileId id)
    {
        char text[24];
        snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(id));
        return text;
    }
    void OnTileDownloaded(dp::TTileId id, dp::TDatasetTimestamp stamp, const pz::BinMem& data) override
    {
        const std::string rest = StreamRest(data);
        Add("down " + IdText(id) + " " + std::to_string(stamp) + (rest.empty() ? "" : " " + SpacedHex(rest)));
    }
    void OnTileUnchanged(dp::TTileId id, dp::TDatasetTimestamp stamp) override
    {
        Add("same " + IdText(id) + " " + std::to_string(stamp));
    }
    void OnTileDownloadFailed(dp::TTileId id, int error) override
    {
        Add("fail " + IdText(id) + " " + std::to_string(error));
    }
    bool CanRetryTileDownload() const override { return false; }

    std::vector<std::string> Heard() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Heard;
    }
    // The lines in sorted order, for reports that come from several threads.
    std::vector<std::string> HeardSorted() const
    {
        std::vector<std::string> lines = Heard();
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Heard.size();
    }

private:
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Heard.push_back(line);
    }
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Heard;
};

} // namespace qortest
