#pragma once
// The decoder pair of records of one class for tests, fuzz targets and benchmarks: the base-part
// decoder and the kind decoder, both the reusable shared decoders a recording reader uses, so one
// pair serves any number of records.
#include <EventSource/DataTypes/BaseData.h>
#include <EventSource/DataTypes/SharedDecoder.h>

namespace qortest {

template <class T> struct RecordDecoders {
    pz::shared_ptr<esm::datatypes::ISharedDecoder> base = esm::datatypes::SharedDecoder<esm::datatypes::BaseData>::Create();
    pz::shared_ptr<esm::datatypes::ISharedDecoder> kind = esm::datatypes::SharedDecoder<T>::Create();
};

} // namespace qortest
