/*
 * Builds the QML route value by assigning one engine route into another.
 */
#include "route.h"

namespace Qorvane {

Route Route::fromXq(const qor::IRoute& route)
{
    qor::Route copy;
    if (qor::IRoute* writable = copy.get())
        qor::RecordResult(writable->Assign(route));
    return Route(std::move(copy));
}

} // namespace Qorvane
