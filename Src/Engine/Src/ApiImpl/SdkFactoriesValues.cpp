// The SDK's factories of the API's plain values: strings, coordinates, times, geographic areas,
// data buffers, parameters, chronometers and the lists of them and of plain numbers.
#include "SdkFactories.h"

#include <API/Geometry.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ChronometerImpl.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Made;

namespace {
// A string whose text has no room is refused like one that cannot be allocated.
template <class C> int ValuesMadeString(qor::IString*& out, const C* text, int length)
{
    CString* made = new CString();
    if (made && made->Assign(text, length) < 0) {
        delete made;
        made = nullptr;
    }
    return Made(out, made);
}
} // namespace

int CSdk::Produce(qor::ICoordinates*& out) { return Made(out, new CCoordinates()); }
int CSdk::Produce(qor::ITime*& out) { return Made(out, new CTime()); }
int CSdk::Produce(qor::IString*& out) { return Made(out, new CString()); }
int CSdk::Produce(qor::IString*& out, const char* text, int length) { return ValuesMadeString(out, text, length); }
int CSdk::Produce(qor::IString*& out, const char16_t* text, int length)
{
    return ValuesMadeString(out, text, length);
}
int CSdk::Produce(qor::IString*& out, const char32_t* text, int length)
{
    return ValuesMadeString(out, text, length);
}

int CSdk::Produce(qor::ICircleGeographicArea*& out) { return Made(out, new CCircleGeographicArea()); }
int CSdk::Produce(qor::IPolygonGeographicArea*& out) { return Made(out, new CPolygonGeographicArea()); }
int CSdk::Produce(qor::IRectangleGeographicArea*& out) { return Made(out, new CRectangleGeographicArea()); }
int CSdk::Produce(qor::ITilesCollectionGeographicArea*& out) { return Made(out, new CTileCollectionGeographicArea()); }

int CSdk::Produce(qor::IList<qor::IString>*& out)
{
    return Made(out, new CObjListImpl<qor::IString, CString, qor::String>());
}
int CSdk::Produce(qor::IList<qor::ICoordinates>*& out)
{
    return Made(out, new CObjListImpl<qor::ICoordinates, CCoordinates, qor::Coordinates>());
}
int CSdk::Produce(qor::IList<qor::ICircleGeographicArea>*& out)
{
    return Made(out, new CObjListImpl<qor::ICircleGeographicArea, CCircleGeographicArea, qor::CircleGeographicArea>());
}
int CSdk::Produce(qor::IList<qor::IPolygonGeographicArea>*& out)
{
    return Made(out,
                new CObjListImpl<qor::IPolygonGeographicArea, CPolygonGeographicArea, qor::PolygonGeographicArea>());
}
int CSdk::Produce(qor::IList<qor::IRectangleGeographicArea>*& out)
{
    return Made(
        out, new CObjListImpl<qor::IRectangleGeographicArea, CRectangleGeographicArea, qor::RectangleGeographicArea>());
}

int CSdk::Produce(qor::IList<int>*& out) { return Made(out, new CListImpl<int, int>()); }
int CSdk::Produce(qor::IList<qor::IList<int>>*& out)
{
    return Made(out, new CObjListImpl<qor::IList<int>, CListImpl<int, int>, qor::List<int>>());
}
int CSdk::Produce(qor::IList<long>*& out) { return Made(out, new CListImpl<long, long>()); }
int CSdk::Produce(qor::IList<qor::IList<long>>*& out)
{
    return Made(out, new CObjListImpl<qor::IList<long>, CListImpl<long, long>, qor::List<long>>());
}
int CSdk::Produce(qor::IList<float>*& out) { return Made(out, new CListImpl<float, float>()); }
int CSdk::Produce(qor::IList<qor::IList<float>>*& out)
{
    return Made(out, new CObjListImpl<qor::IList<float>, CListImpl<float, float>, qor::List<float>>());
}

int CSdk::Produce(qor::IDataBuffer*& out) { return Made(out, new CDataBuffer(nullptr, 0)); }

int CSdk::Produce(qor::IParameter*& out) { return Made(out, new CParameter()); }
int CSdk::Produce(qor::IParameter*& out, const qor::IString& key, bool value, const qor::IString* name)
{
    return Made(out, new CParameter(key, value, name));
}
int CSdk::Produce(qor::IParameter*& out, const qor::IString& key, long value, const qor::IString* name)
{
    return Made(out, new CParameter(key, static_cast<int64_t>(value), name));
}
int CSdk::Produce(qor::IParameter*& out, const qor::IString& key, double value, const qor::IString* name)
{
    return Made(out, new CParameter(key, value, name));
}
int CSdk::Produce(qor::IParameter*& out, const qor::IString& key, const qor::IString& value, const qor::IString* name)
{
    return Made(out, new CParameter(key, value, name));
}
int CSdk::Produce(qor::IParameter*& out, const qor::IString& key, const qor::IList<qor::IParameter>& value,
                  const qor::IString* name)
{
    CParameter* made = new CParameter(key, value, name);
    // Short of memory for the list copy it holds no list: refused like the parameter itself.
    if (made && made->GetType() != qor::EValueType::V_List) {
        delete made;
        made = nullptr;
    }
    return Made(out, made);
}
int CSdk::Produce(qor::IList<qor::IParameter>*& out) { return Made(out, new TParameterList()); }

int CSdk::Produce(qor::IList<qor::RectType<int>>*& out)
{
    return Made(out, new CListImpl<qor::RectType<int>, qor::RectType<int>>());
}
int CSdk::Produce(qor::IChronometer*& out) { return Made(out, new CChronometer()); }

} // namespace qorImpl
