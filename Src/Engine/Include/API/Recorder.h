#pragma once
// The recorder of trips: it listens to a data source and writes its samples into recordings. Only
// what the handle conveniences call is declared here; the recorder's other operations join with the
// positioning and recorder API, in their slot order.
#include <API/ApiObject.h>

#include <memory>

namespace qor {

struct RecorderConfiguration;

class IRecorder {
public:
    virtual ~IRecorder() = default;
    virtual void Release() = 0;
};

class Recorder : public ApiObject<IRecorder, false>, public std::enable_shared_from_this<Recorder> {
public:
    // A recorder of config; empty without an SDK or when none was made.
    static std::shared_ptr<Recorder> produce(std::shared_ptr<RecorderConfiguration> config);

    Recorder(IRecorder* adopted, AdoptTag tag) : ApiObject<IRecorder, false>(adopted, tag) {}
};

} // namespace qor
