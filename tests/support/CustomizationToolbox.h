#pragma once
// A toolbox whose tile access is a fresh map reader customization over a reader (the way the
// link and node collections obtain tiles); the reader is registered process-wide while it is open.
#include <DBTools/DBTools.h>
#include <DBTools/MapReaderCustomization.h>

#include <DBReader/MapDBReader.h>

namespace qortest {

class CustomizationToolbox {
public:
    ~CustomizationToolbox() { Close(); }
    // False when the customization or the toolbox cannot be had.
    bool Open(const pz::shared_ptr<DBReader::CDBReader>& reader)
    {
        Close();
        DBReader::RegisterDBReaderSingleton(reader);
        m_pCustom = pz::make_shared<DBReader::CMapReaderCustomization>(DBReader::eDBAccessShared, reader);
        if (m_pCustom && m_pCustom->Init(0))
            m_pTools = CDBTools::CreateInstance(m_pCustom);
        return m_pTools != nullptr;
    }
    void Close()
    {
        m_pTools.reset();
        m_pCustom.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
    }
    CDBTools& Tools() { return *m_pTools; }

    pz::shared_ptr<DBReader::CMapReaderCustomization> m_pCustom;
    pz::shared_ptr<CDBTools> m_pTools;
};

} // namespace qortest
