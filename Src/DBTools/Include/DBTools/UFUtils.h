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
    // Reads the component ids of a decoded shortcut record into m_components, in order from the
    // shortcut's first node to its second: their count, or 0xFFFFFFFF when there is no buffer or
    // map or the list cannot be read.
    uint32 ReadUFComponents(const DBReader::TLinkRoutingData& shortcut);
    // The index of the first connection entry of record that names the undirected link id (a
    // tile word of all ones adds nothing to an entry's id); -1 when none does.
    static int FindConnection(const DBReader::TLinkRoutingData& record, uint64 linkId);

    CDBTools* m_tools = nullptr;
    // The shortcut or component read last.
    DBReader::TLinkRoutingData m_ufLinkData;
    // Room for the map's largest component count; null when it could not be had, and then every
    // question answers false.
    int64* m_components = nullptr;
};
