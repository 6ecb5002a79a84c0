// The SDK's factories of the weather records' lists.
#include "SdkFactories.h"

#include <API/WeatherService.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Made;

int CSdk::Produce(qor::IList<qor::weather::Parameter>*& out)
{
    return Made(out, new CListImpl<qor::weather::Parameter, qor::weather::Parameter>());
}
int CSdk::Produce(qor::IList<qor::weather::Conditions>*& out)
{
    return Made(out, new CListImpl<qor::weather::Conditions, qor::weather::Conditions>());
}
int CSdk::Produce(qor::IList<qor::weather::LocationForecast>*& out)
{
    return Made(out, new CListImpl<qor::weather::LocationForecast, qor::weather::LocationForecast>());
}

} // namespace qorImpl
