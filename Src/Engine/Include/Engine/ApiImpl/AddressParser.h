#pragma once
// Lays out an address in display lines by the address format of its country, as the country data
// resource holds it. A format is lines separated by "!", each a run of tags and separators:
//
//   <Number>?<Street>!<SETTLEMENT>~<CITY>!<Zip Code>!<COUNTRY>
//     <name>  one field, chosen by the name (any case, over the name's own length)
//     ?       " " between two parts of the line
//     , ~     ", " between two parts; "~" also remembers whether the tag before it wrote text
//     |       the tag after it is skipped when the tag before (or before the "~") wrote text
//
// A separator is never written at a line's start or end, and of two in a row only the last stays.
// A parser serves one parse.
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

namespace qorImpl {

class CAddressInfo::CAddressParser {
public:
    // address is not owned and must outlive the parser. Loads the format of its country code
    // (field 14): three units as an alpha-3 code unchanged, two as an alpha-2 code ("ZZZ" when
    // unknown), anything else "GBR"; an unknown country or no resource gives an empty format.
    explicit CAddressParser(const qor::IAddressInfo* address);
    ~CAddressParser() = default;
    CAddressParser(const CAddressParser&) = delete;
    CAddressParser& operator=(const CAddressParser&) = delete;

    // Empties the lines and parses the format into them, showing only the fields whose filter
    // entry (by qor::EAddressField, 19 expected) is true. The position is never reset: a second
    // parse on one parser gives no lines.
    void Parse(const pz::vector<bool>& filter);
    // The same with every field the format can name: the filter grows to 18 entries, new ones
    // true (entries of an earlier parse keep their values).
    void Parse();

    // Empty lines included.
    int GetLineCount() const { return static_cast<int>(m_Lines.size()); }
    // index within 0 to GetLineCount() - 1.
    pz::StringW& GetLine(int index) { return m_Lines[static_cast<size_t>(index)]; }
    // True while the parse position is short of the format's end.
    bool HasNextLine() const { return m_nPos < static_cast<int32>(m_Format.GetLength()); }
    // The next format line into line; false at the end or when line cannot grow (the position
    // stays then).
    bool GetNextLine(pz::StringW& line);
    // Lays out the format's units [from, to) into line; false only when line cannot grow.
    bool ParseLine(int from, int to, pz::StringW& line);
    // Appends the text of the field the tag name selects, when the filter shows it; appended
    // tells whether text was written. False only when line cannot grow.
    bool AppendString(const char16_t* name, unsigned int length, pz::StringW& line, bool& appended);

    // The field a tag name selects: compared without case over the name's own length with
    // "street", "number", "zip code", "City", "SETTLEMENT", "COUNTY", "COUNTRY" in this order;
    // any other name is the state.
    static qor::EAddressField FieldOfTag(const char16_t* name, unsigned int length);

private:
    const qor::IAddressInfo* m_pAddress;
    pz::StringW m_Format;
    int32 m_nPos = 0;
    pz::deque<pz::StringW> m_Lines;
    pz::vector<bool> m_Filter;
};

} // namespace qorImpl
