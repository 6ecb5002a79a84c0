#pragma once
// A source of sensor records (positions, compass, ...) and the listener it hands them to. Only what
// the scene objects call is declared here; the other operations and record kinds join with the
// positioning API, in their slot order.
#include <API/Listener.h>
#include <API/Parameter.h>

#include <memory>

namespace qor {
namespace sense {

// The kinds of records a source delivers.
enum EDataType : int {
    Compass = 5,
    Position = 8,
    ImprovedPosition = 9,
};

// One sensor record; the typed interface of its kind (IPosition, ICompass) tells its values.
class IData {
public:
    virtual ~IData() = default;
    virtual EDataType getType() const = 0;
};

// Base of the typed record interfaces: the kind is fixed by the interface.
template <int kind> class IDataWithType : public IData {
public:
    EDataType getType() const override { return EDataType(kind); }
};

class IDataSource;

// The replay control of a source that plays positions back (a recording, a simulated route).
class IPlayback {
public:
    virtual ~IPlayback() = default;
    // The replay speed, a multiple of the recorded pace; the playback keeps it within its bounds.
    virtual void setSpeedMultiplier(float multiplier) = 0;
};

class IDataSourceListener {
public:
    virtual ~IDataSourceListener() = default;
    // A record from a source this listener did not register with by its handle.
    virtual void onNewData(std::shared_ptr<IData>) {}
    // A record from source, for a kind this listener registered for.
    virtual void onNewData(std::weak_ptr<IDataSource>, std::shared_ptr<IData>) {}
};

class IDataSource {
public:
    virtual ~IDataSource() = default;
    // Registers listener for records of type (parameters may be empty): 0, or an API error code.
    virtual int addListener(Listener<IDataSourceListener> listener, EDataType type, const List<Parameter>& parameters,
                            bool) = 0;
    // Drops every registration of listener, whatever its record type: 0, or an API error code.
    virtual int removeListener(Listener<IDataSourceListener> listener) = 0;
    // The newest record of type; null when there is none.
    virtual std::shared_ptr<IData> getLatestData(EDataType) const { return nullptr; }
    // The replay control; an empty handle for a source that does not play back (live positions).
    virtual Listener<IPlayback> getPlayback() { return Listener<IPlayback>(); }
};

} // namespace sense
} // namespace qor
