#pragma once
// Puts a reader customization record back as it was on every way out of a scope.
#include <DBReader/DBReaderTypes.h>

namespace dbtools {

class TCustomizationRestore {
public:
    explicit TCustomizationRestore(DBReader::TReaderCustomization& record) : m_Record(record), m_Saved(record) {}
    ~TCustomizationRestore() { m_Record = m_Saved; }
    TCustomizationRestore(const TCustomizationRestore&) = delete;
    TCustomizationRestore& operator=(const TCustomizationRestore&) = delete;

private:
    DBReader::TReaderCustomization& m_Record;
    const DBReader::TReaderCustomization m_Saved;
};

} // namespace dbtools
