#pragma once
// Reads a log reader's data sets to the end and checks what every reader promises of them: each
// set is non-empty, its records all carry the set's acquisition timestamp, and sets come in
// non-decreasing time.
#include <EventSource/DataStorage/ILogReader.h>
#include <gtest/gtest.h>

#include <cstddef>

namespace qortest {

// The number of sets read is left in *sets when given.
inline ::testing::AssertionResult DataSetsKeepOneTimestamp(esm::datastorage::ILogReader& reader, std::size_t* sets = nullptr)
{
    std::size_t count = 0;
    long previous = 0;
    for (pz::shared_ptr<esm::datastorage::DataSet> set = reader.ReadNextDataSet(); set; set = reader.ReadNextDataSet()) {
        if (set->m_data.empty())
            return ::testing::AssertionFailure() << "set " << count << " is empty";
        for (std::size_t i = 0; i < set->m_data.size(); ++i) {
            const long t = set->m_data[i]->GetAcquisitionTimestamp();
            if (t != set->m_timestamp)
                return ::testing::AssertionFailure() << "set " << count << " at " << set->m_timestamp << " holds record "
                                                     << i << " at " << t;
        }
        if (count > 0 && set->m_timestamp < previous)
            return ::testing::AssertionFailure() << "set " << count << " at " << set->m_timestamp << " after " << previous;
        previous = set->m_timestamp;
        ++count;
    }
    if (sets)
        *sets = count;
    return ::testing::AssertionSuccess();
}

} // namespace qortest
