#pragma once
// The position service as the API sees it: the SDK's one hub of positions. Only what the handle
// conveniences call is declared here; the service's other operations join with the positioning
// API, in their slot order.
#include <API/ApiObject.h>

#include <memory>

namespace qor {

namespace sense {
class IDataSource;
class IPosition;
} // namespace sense

// Hears the positions of one record kind of the position service, on the API thread.
class IPositionListener {
public:
    virtual ~IPositionListener() = default;
    virtual void onNewPosition(std::shared_ptr<sense::IPosition> position) { (void)position; }
    // A position of the kind registered for, from source.
    virtual void onNewPosition(std::weak_ptr<sense::IDataSource> source, std::shared_ptr<sense::IPosition> position)
    {
        (void)source, (void)position;
    }
};

class IPositionService : public ISdkOwner {
public:
    virtual ~IPositionService() = default;
    // Makes source the service's data source: 0; -5 when it is already; other negative results
    // when it cannot be installed.
    virtual int SetDataSource(std::shared_ptr<sense::IDataSource> source) = 0;
    // The current data source; empty when there is none (the stand-in keeps none).
    virtual std::shared_ptr<sense::IDataSource> GetDataSource() const { return nullptr; }
};

class PositionService : public ApiObject<IPositionService, false> {
public:
    using ApiObject<IPositionService, false>::ApiObject;
    // The service's result, recorded (thrown when API exceptions are on); -14 when the handle
    // holds no service.
    int setDataSource(std::shared_ptr<sense::IDataSource> source);
};

} // namespace qor
