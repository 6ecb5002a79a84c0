#pragma once
// The interface every engine data source offers: its kinds of record with the latest of each,
// its playing status, and a registry of weakly held listeners per kind.
#include <EventSource/DataSource/IDataSourceListener.h>
#include <EventSource/DataTypes/IData.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

namespace qor {
class Parameter;
template <class T, class> class List;
} // namespace qor

namespace esm {
namespace datatypes {
class IRouteObject;
}

namespace datasource {

// Per-kind settings of a listener or a source; the base source reads none of them.
using PParameters = qor::List<qor::Parameter, void>;
using PListeners = pz::vector<pz::weak_ptr<IDataSourceListener>>;
// Registrations per kind, each kind's in the order they were added.
using PListenerMap = pz::map<datatypes::EDataType, PListeners>;
// Transforms the stored record of a kind on each read.
using PDataModifier = pz::function<pz::shared_ptr<datatypes::IData>, pz::shared_ptr<datatypes::IData>>;

class IDataSource : public pzAlloc {
public:
    virtual ~IDataSource() = default;
    // 0 live, 1 playback; other sources report their own value.
    virtual int GetDataSourceType() = 0;
    virtual EPlayingStatus GetState() const = 0;
    virtual bool IsDataTypeAvailable(datatypes::EDataType kind) const = 0;
    virtual pz::StringA GetDataTypeDescription(datatypes::EDataType kind) = 0;
    virtual const pz::vector<datatypes::EDataType>& GetAvailableDataTypes() const = 0;
    // Empty when nothing of the kind is stored (or the kind is out of range).
    virtual pz::shared_ptr<datatypes::IData> GetLatestData(datatypes::EDataType kind) const = 0;
    virtual int SetPreferences(datatypes::EDataType kind, const PParameters& preferences) = 0;
    virtual PParameters GetPreferences(datatypes::EDataType kind) = 0;
    // 0 registered, 1 listener gone, 2 kind not available, 3 already registered for the kind.
    virtual int AddListener(pz::weak_ptr<IDataSourceListener> listener, datatypes::EDataType kind,
                            const PParameters& parameters) = 0;
    // 0 removed, 1 null listener, 4 not registered for the kind.
    virtual int RemoveListener(IDataSourceListener* listener, datatypes::EDataType kind) = 0;
    virtual PListenerMap ExportAllListeners() = 0;
    virtual PListeners ExportListeners(datatypes::EDataType kind) = 0;
    virtual void ImportListeners(const PListeners& listeners, datatypes::EDataType kind,
                                 const PParameters& parameters) = 0;
    virtual bool StartSource() = 0;
    virtual bool StopSource() = 0;
    virtual bool PauseSource() { return false; }
    virtual bool ResumeSource() { return false; }
    virtual void SetRoute(pz::shared_ptr<datatypes::IRouteObject> route) = 0;
    virtual int64 GetCurrentTimestampInMillis() = 0;
    virtual int GetStorageType() { return 0; }
    virtual double GetPlaybackSpeed() { return 1.0; }
    // An empty function clears the kind's modifier.
    virtual void SetDataModifiers(datatypes::EDataType kind, PDataModifier modifier) = 0;
    virtual bool IsDataModifier(datatypes::EDataType kind) const = 0;
};

} // namespace datasource
} // namespace esm
