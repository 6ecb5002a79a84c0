#pragma once
// A source of sensor records (positions, compass, ...) and the listener it hands them to. Only what
// the scene objects call is declared here; the other operations and record kinds join with the
// positioning API, in their slot order.
#include <API/Listener.h>
#include <API/Parameter.h>

namespace qor {
namespace sense {

// The kinds of records a source delivers.
enum EDataType : int {
    Compass = 5,
    ImprovedPosition = 9,
};

class IDataSourceListener {
public:
    virtual ~IDataSourceListener() = default;
};

class IDataSource {
public:
    virtual ~IDataSource() = default;
    // Registers listener for records of type (parameters may be empty): 0, or an API error code.
    virtual int addListener(Listener<IDataSourceListener> listener, EDataType type, const List<Parameter>& parameters,
                            bool) = 0;
    // Drops every registration of listener, whatever its record type: 0, or an API error code.
    virtual int removeListener(Listener<IDataSourceListener> listener) = 0;
};

} // namespace sense
} // namespace qor
