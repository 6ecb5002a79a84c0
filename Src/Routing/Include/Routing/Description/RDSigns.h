#pragma once
// The direction sign at a guidance point: its items (texts, route numbers with their shield,
// pictograms) laid out in rows and columns, and the sign's colours (ARGB).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

class IRDSign : public pzAlloc {
public:
    virtual ~IRDSign() = default;
    // UTF-8; a route-number item's route number.
    virtual const pz::StringA& GetText() const = 0;
    virtual const pz::StringA& GetTextPhoneme() const = 0;
    // 2 route number, 6 pictogram, other values text items (1, 3 and 7 make the descriptions).
    virtual uint32 GetType() const = 0;
    // 2-bit connection code.
    virtual uint32 GetConnectionInfo() const = 0;
    virtual uint32 GetPictogramType() const = 0;
    // Shield kind 0..9 of a route-number item.
    virtual uint32 GetShieldType() const = 0;
    virtual uint8 GetRow() const = 0;
    virtual uint8 GetColumn() const = 0;
    virtual bool GetHasAmbiguity() const = 0;
    virtual bool GetHasSameShieldLevel() const = 0;
};

// One item; filled by writing its fields (CRDBuilder::ProcessSignpostInformation reads them from
// a map sign text, an online reply's decoder from its own).
class CRDSign : public IRDSign {
public:
    const pz::StringA& GetText() const override { return m_strText; }
    const pz::StringA& GetTextPhoneme() const override { return m_strTextPhoneme; }
    uint32 GetType() const override { return m_nType; }
    uint32 GetConnectionInfo() const override { return m_nConnectionInfo; }
    uint32 GetPictogramType() const override { return m_nPictogramType; }
    uint32 GetShieldType() const override { return m_nShieldType; }
    uint8 GetRow() const override { return m_nRow; }
    uint8 GetColumn() const override { return m_nColumn; }
    bool GetHasAmbiguity() const override { return m_bHasAmbiguity; }
    bool GetHasSameShieldLevel() const override { return m_bHasSameShieldLevel; }

    pz::StringA m_strText;
    pz::StringA m_strTextPhoneme;
    uint32 m_nType = 0;
    uint32 m_nConnectionInfo = 0;
    uint32 m_nPictogramType = 0;
    uint32 m_nShieldType = 0;
    uint8 m_nRow = 0;
    uint8 m_nColumn = 0;
    bool m_bHasAmbiguity = false;
    bool m_bHasSameShieldLevel = false;
};

class IRDSigns {
public:
    virtual ~IRDSigns() = default;
    // In sign order.
    virtual const pz::vector<IRDSign*>& GetSigns() const = 0;
    // -1 none.
    virtual int32 GetIcon() const = 0;
    virtual const pz::StringA& GetDescription(bool second) const = 0;
    virtual uint32 GetBackgroundColor() const = 0;
    virtual uint32 GetBorderColor() const = 0;
    virtual uint32 GetTextColor() const = 0;
};

// The sign of a guidance point; owns its items (each a CRDSign made with new).
class CRDSigns : public IRDSigns {
public:
    CRDSigns() = default;
    CRDSigns(const CRDSigns&) = delete;
    CRDSigns& operator=(const CRDSigns&) = delete;
    ~CRDSigns() override;

    const pz::vector<IRDSign*>& GetSigns() const override { return m_signs; }
    int32 GetIcon() const override { return m_nIcon; }
    const pz::StringA& GetDescription(bool second) const override { return second ? m_strDescription2 : m_strDescription1; }
    uint32 GetBackgroundColor() const override { return m_nBackgroundColor; }
    uint32 GetBorderColor() const override { return m_nBorderColor; }
    uint32 GetTextColor() const override { return m_nTextColor; }
    // Deletes every item; icon, descriptions and colours back to their defaults.
    void Reset();

    pz::vector<IRDSign*> m_signs;
    int32 m_nIcon = -1;
    pz::StringA m_strDescription1;
    pz::StringA m_strDescription2;
    uint32 m_nBackgroundColor = 0xFFFFFFFFu;
    uint32 m_nBorderColor = 0xFF000000u;
    uint32 m_nTextColor = 0xFF000000u;

private:
    void DeleteSigns();
};
