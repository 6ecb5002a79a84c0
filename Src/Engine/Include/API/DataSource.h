#pragma once
// A source of sensor records (positions, compass, ...) and the listener it hands them to. The
// typed record interfaces are in Position.h, Compass.h, Orientation.h, SenseCamera.h and
// SenseRecords.h.
#include <API/Listener.h>
#include <API/List.h>
#include <API/Parameter.h>
#include <API/String.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

namespace qor {
class Route;

// Configuration keys order case-sensitively, by UTF-16 code unit.
inline bool operator<(const String& a, const String& b)
{
    const std::u16string_view left = a.getConst() ? a->GetData() : u"";
    const std::u16string_view right = b.getConst() ? b->GetData() : u"";
    return left < right;
}
namespace sense {

// The kinds of records a source delivers; 12 has no record of its own.
enum EDataType : int {
    Acceleration = 0,
    Activity = 1,
    Attitude = 2,
    Battery = 3,
    Camera = 4,
    Compass = 5,
    MagneticField = 6,
    Orientation = 7,
    Position = 8,
    ImprovedPosition = 9,
    RotationRate = 10,
    Temperature = 11,
    Reserved12 = 12,
    MountInformation = 13,
};

// 0 unknown, 1 stopped, 2 paused, 3 playing.
enum EPlayingStatus : int {
    Unknown = 0,
    Stopped = 1,
    Paused = 2,
    Playing = 3,
};

// Why a kind's records stopped coming; the codes are the engine's, passed through.
enum EDataInterruptionReason : int {};

// One sensor record; the typed interface of its kind (IPosition, ICompass) tells its values.
// Records are held by std::shared_ptr; the weak self-reference lets a record hand out handles.
class IData : public std::enable_shared_from_this<IData> {
public:
    virtual ~IData() = default;
    virtual EDataType getType() const = 0;
    // Milliseconds of the acquisition since 1970-01-01 UTC; 0 when unknown.
    virtual int64_t getAcquisitionTimestamp() const { return 0; }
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
    // Both give 0, or an API error code.
    virtual int pause() = 0;
    virtual int resume() = 0;
    // One record forward.
    virtual void step() = 0;
    virtual EPlayingStatus getState() const = 0;
    virtual float getSpeedMultiplier() const = 0;
    // The replay speed, a multiple of the recorded pace; the playback keeps it within its bounds.
    virtual void setSpeedMultiplier(float multiplier) = 0;
    virtual float getMaxSpeedMultiplier() const = 0;
    virtual float getMinSpeedMultiplier() const = 0;
    // Milliseconds from the start of the replay.
    virtual int64_t getCurrentPosition() const = 0;
    // Moves the replay; answers the position before the move.
    virtual int64_t setCurrentPosition(int64_t milliseconds) = 0;
    virtual int64_t getDuration() const = 0;
    virtual void setLoopMode(bool loop) = 0;
    virtual std::shared_ptr<IData> getLatestData(EDataType kind) const = 0;
    virtual String getLogPath() const = 0;
    // 0, or an API error code.
    virtual int setLogPath(const String& path) = 0;
    virtual Route getRoute() const = 0;
    virtual int setRoute(const Route& route) = 0;
};

// Called on the API thread, unless the registration asked for direct calls of onNewData.
class IDataSourceListener {
public:
    virtual ~IDataSourceListener() = default;
    virtual void onPlayingStatusChanged(EDataType, EPlayingStatus) {}
    virtual void onDataInterruptionEvent(EDataType, EDataInterruptionReason, bool) {}
    // A record of a kind this listener registered for.
    virtual void onNewData(std::shared_ptr<IData> data) = 0;
    // The same, with the source it came from; by default the source is dropped.
    virtual void onNewData(std::weak_ptr<IDataSource>, std::shared_ptr<IData> data) { onNewData(std::move(data)); }
    // Milliseconds played of a recording.
    virtual void onProgressChanged(long) {}
};

// Operations in their slot order. The bodies here answer as a source that offers nothing; a
// source overrides what it has.
class IDataSource : public std::enable_shared_from_this<IDataSource> {
public:
    virtual ~IDataSource() = default;
    // Both give 0, or an API error code.
    virtual int stop() { return -4; }
    virtual int start() { return -4; }
    virtual bool isStopped() const { return true; }
    // 0 none (not initialised), 1 live, 2 playback.
    virtual int getDataSourceType() const { return 0; }
    virtual bool isDataTypeAvailable(EDataType) const { return false; }
    // The kind's name; empty for a value that is no kind.
    virtual String getDataTypeDescription(EDataType) const { return String(); }
    virtual List<EDataType> getAvailableDataTypes() const { return List<EDataType>(); }
    // The newest record of type; null when there is none.
    virtual std::shared_ptr<IData> getLatestData(EDataType) const { return nullptr; }
    // setPreferences of one parameter per entry, in key order; an empty map: of an empty list.
    virtual int setConfiguration(EDataType kind, std::shared_ptr<std::map<String, String>> configuration);
    // getPreferences as key and value texts; of parameters with one key, the last one wins.
    virtual std::shared_ptr<std::map<String, String>> getConfiguration(EDataType kind) const;
    virtual int setPreferences(EDataType, const List<Parameter>&) { return -4; }
    virtual SearchableParameterList getPreferences(EDataType) const { return SearchableParameterList(); }
    // Registers listener for records of type (parameters may be empty): 0, or an API error code.
    virtual int addListener(Listener<IDataSourceListener> listener, EDataType type, const List<Parameter>& parameters,
                            bool) = 0;
    // Drops listener's registration for type: 0, or an API error code.
    virtual int removeListener(Listener<IDataSourceListener>, EDataType) { return -11; }
    // Drops every registration of listener, whatever its record type.
    virtual void removeListener(Listener<IDataSourceListener> listener) = 0;
    // 1 a source of the engine, 2 one backed by the application.
    virtual int getOrigin() const { return 2; }
    // The replay control; an empty handle for a source that does not play back (live positions).
    virtual Listener<IPlayback> getPlayback() { return Listener<IPlayback>(); }
    virtual int setMockData(EDataType, std::shared_ptr<IData>) { return -4; }
    virtual bool isMockData(EDataType) const { return false; }
    // True for the engine's own sources.
    virtual bool isSDKInstance() const { return false; }
    // Hands an application's record to the source: true when it was accepted; by default the
    // record is ignored.
    virtual bool pushData(std::shared_ptr<IData>) { return false; }
};

} // namespace sense
} // namespace qor
