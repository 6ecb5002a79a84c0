#pragma once
// The position service as the API sees it: the SDK's one hub of positions.
#include <API/ApiObject.h>
#include <API/DataSource.h>
#include <API/Listener.h>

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
    // listener hears the positions of kind from the active source: 0; -5 when it already does;
    // -14 when there is no memory for it. One listener may hear several kinds.
    virtual int AddListener(Listener<IPositionListener> listener, sense::EDataType kind)
    {
        return (void)listener, (void)kind, -4;
    }
    // Forgets listener for every kind: 0; -11 when it was not registered.
    virtual int RemoveListener(Listener<IPositionListener> listener) { return (void)listener, -11; }
    // The active source's latest position (kind 8) or improved position (kind 9); empty for none.
    virtual std::shared_ptr<sense::IPosition> GetPosition(sense::EDataType kind) const
    {
        return (void)kind, nullptr;
    }
    // 1 live (also without a source), 2 playback.
    virtual int GetSourceType() const { return 1; }
    // Makes source the active data source (empty: unsets the active one): 0; -5 when it is
    // already; other negative results when it cannot be installed.
    virtual int SetDataSource(std::shared_ptr<sense::IDataSource> source) = 0;
    // The active data source; empty when there is none.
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
