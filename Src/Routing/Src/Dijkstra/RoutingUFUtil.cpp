#include <Routing/Dijkstra/RoutingUFUtil.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>

bool CRoutingUFUtil::SetInfo(CDBTools* tools)
{
    m_pTools = tools;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    m_unifiedLevel = values ? int(values->MAP_DETAILED_LEVEL) - int(values->UF_LEVEL_SHIFT) : -1;
    return true;
}

bool CRoutingUFUtil::VerifyUFLinkComponents(const DBReader::TLinkRoutingData&)
{
    return true;
}
