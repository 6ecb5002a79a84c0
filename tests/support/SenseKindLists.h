#pragma once
// A public list of sensor record kinds, as an application hands one to a data source.
#include <API/DataSource.h>
#include <Engine/ApiImpl/ListImpl.h>

#include <initializer_list>

namespace qortest {

inline qor::List<qor::sense::EDataType> SenseKinds(std::initializer_list<int> kinds)
{
    qor::List<qor::sense::EDataType> list(new qorImpl::CListImpl<qor::sense::EDataType, qor::sense::EDataType>(),
                                          qor::AdoptTag{});
    for (const int kind : kinds)
        list.get()->AppendItem(qor::sense::EDataType(kind));
    return list;
}

} // namespace qortest
