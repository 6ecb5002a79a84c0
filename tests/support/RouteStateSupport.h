#pragma once
// Pipeline states for tests that need a state but no map: a toolbox bound to no reader makes
// TRouteStateVector::Produce take it as it is instead of looking for a map of its own.
#include <DBReader/DBReaderTypes.h>
#include <DBTools/DBTools.h>
#include <Platform/STL/shared_ptr.h>

namespace qortest {

inline pz::shared_ptr<CDBTools> UnboundTools()
{
    return CDBTools::CreateInstance(DBReader::eDBAccessDefault, pz::shared_ptr<DBReader::CDBReader>());
}

} // namespace qortest
