#pragma once
// How a detailed link stands to a unified link (routing shortcut) it belongs to: whether it is
// the first or the last component, and whether the neighbouring component joins at the end by
// which the link is left. The graph search enters shortcuts with it; the toolbox collects the
// shortcuts of a path with it. Belongs to the thread of its toolbox.
#include <DBReader/LinkRoutingData.h>

#include <Platform/Types.h>

#include <cstdint>

class CDBTools;

class CUFUtils {
public:
    CUFUtils();
    ~CUFUtils();
    CUFUtils(const CUFUtils&) = delete;
    CUFUtils& operator=(const CUFUtils&) = delete;

    // Binds the toolbox (not owned); the first call takes the component buffer, false (logged)
    // when it cannot be had.
    bool SetInfo(CDBTools* tools);
    // link: a decoded detailed link of shortcut shortcutId; enteredAtFirst: travelled from its
    // first node. On true, isFirst says whether it is the first component (else the last) and
    // connected whether the neighbouring component joins where the link is left.
    bool GetLinkUFRelationship(DBReader::TLinkRoutingData& link, bool enteredAtFirst, uint64_t& shortcutId, bool& isFirst,
                               bool& connected);
    // The same answer from the shortcut flag byte of a link above level 4.
    bool GetUfLinkUFRelationship(DBReader::TLinkRoutingData& link, bool enteredAtFirst, bool& isFirst, bool& connected);

    CDBTools* m_tools = nullptr;
    // The shortcut or component read last.
    DBReader::TLinkRoutingData m_ufLinkData;
    // Room for the map's largest component count.
    int64* m_components = nullptr;
};
