#pragma once
// Records the (status, value) reports of an asynchronous data provider operation, which come on
// the transfer threads. The callback holds the recorder, so a late report finds it alive.
#include <DataProvider/DataProviderTypes.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace qortest {

class AsyncOpRecorder {
public:
    using Report = std::pair<int, int>;
    using Reports = std::vector<Report>;

    static dp::TAsyncOpCallback Callback(const std::shared_ptr<AsyncOpRecorder>& self)
    {
        return dp::TAsyncOpCallback([self](dp::TAsyncOpStatus status, int value) {
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            self->m_Reports.emplace_back(int(status), value);
        });
    }
    Reports Get() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Reports;
    }
    // The finishing report (status 2) has come.
    bool Finished() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return !m_Reports.empty() && m_Reports.back().first == 2;
    }

private:
    mutable std::mutex m_Mutex;
    Reports m_Reports;
};

} // namespace qortest
