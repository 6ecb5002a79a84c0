#pragma once
// The parsed response header of one HTTP transfer: status code and reason text of the last
// response in the text (redirects and interim responses before it are logged and skipped), and
// its fields with upper-case names, with typed access to the system's own size and session fields.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/String.h>

namespace pz {

class HttpEngineHeader : public pzAlloc {
public:
    // Status code -1, empty texts, no fields.
    HttpEngineHeader();
    // The default state, then SetData(text, knownOnly, true); its result is dropped.
    HttpEngineHeader(const StringA& text, bool knownOnly);
    HttpEngineHeader(const HttpEngineHeader& other);
    HttpEngineHeader& operator=(const HttpEngineHeader& other);
    virtual ~HttpEngineHeader();

    // Parses the header blocks of text; the last complete block gives status and fields. With
    // knownOnly, only names already present are stored. False (status -1) when text holds no
    // complete block or does not start with "HTTP" (any case); with reset the ten recognised
    // names are then still present with empty values.
    virtual bool SetData(const StringA& text, bool knownOnly, bool reset);
    // As a header newly made from text (the two-argument constructor), with the result of its
    // SetData; the fields it had keep their storage, so a holder that parses one response after
    // another allocates only for fields and values the header before did not have.
    bool Assign(const StringA& text, bool knownOnly);
    // Empties the fields, then enters the ten recognised names with empty values.
    void InitHeader();

    // The named getters and the sizes read the stored fields themselves (no GetFieldValue copy);
    // inside the sizes only GetContentStartPos and GetFinalContentLength are reached virtually.
    virtual StringA GetFileName() const;
    // -1 when no complete header was parsed.
    virtual int32 GetStatusCode() const;
    virtual const StringA& GetStatusStr() const;
    // X-Q47-FINAL-SIZE minus GetContentStartPos() when not 0, else CONTENT-LENGTH.
    virtual int64 GetFinalContentLength() const;
    // X-Q47-UNCOMPRESSED-SIZE when not empty, else GetFinalContentLength().
    virtual int64 GetContentLength() const;
    // X-Q47-OFFSET. Sizes and offsets that are not an optional '-' and digits read as 0.
    virtual int64 GetContentStartPos() const;
    // The value stored under exactly name (callers give the upper-case name); empty when absent.
    virtual StringA GetFieldValue(const StringA& name) const;
    virtual StringA GetSessionID() const;
    // "Chunked" selects the observer's chunked body layout.
    virtual StringA GetEncoding() const;
    // Starts feeding a header in pieces: InitHeader() and an empty partial text.
    virtual void BeginPartialReceive();
    // Appends piece and re-parses all text so far; true once a complete header is present. The
    // fields are kept while the same block is parsed again, and start empty with each new block.
    virtual bool PartialReceive(const StringA& piece);
    virtual uint32 GetCount() const;
    // Name and value of the i-th field in byte-wise name order; empty when i >= GetCount().
    virtual StringA GetParamName(uint32 i) const;
    virtual StringA GetParamValue(uint32 i) const;

    // The recognised names, in the order InitHeader enters them.
    static constexpr unsigned kKnownFieldCount = 10;
    static const char* const kKnownFields[kKnownFieldCount];
    // Indexes into kKnownFields.
    enum EKnownField : unsigned {
        eUpElapsedMs, eElapsedMs, eFinalSize, eFileName, eUncompressedSize,
        eOffset, eSession, eEncoding, eLifeTime, eContentLength,
    };
    // The stored value of a recognised field, without a copy; null when the field is absent.
    const StringA* FindKnown(EKnownField field) const { return m_pKnown[field]; }

private:
    using TFields = map<StringA, StringA>;
    // InitHeader; with keepOthers the other fields stay in m_Fields, listed in m_Stale, for
    // SetData to reuse their nodes and erase those its text does not set.
    void ResetFields(bool keepOthers);
    // Erases the fields still listed in m_Stale.
    void DropStale();
    // Index of field in m_Stale, m_Stale.size() when it is not listed.
    size_t StaleIndex(TFields::iterator field) const;
    // The field of index i in name order, or null.
    const pair<const StringA, StringA>* FieldAt(uint32 i) const;
    // Notes field's value in m_pKnown when its name is a recognised one.
    void NoteIfKnown(TFields::iterator field);
    // m_pKnown from the fields, looked up by name (a copied header).
    void FindKnownFields();
    // The integer of a recognised field, 0 when absent (as an empty value reads).
    int64 KnownInt(EKnownField field) const;
    // The copy of a recognised field's value; empty when absent.
    StringA KnownText(EKnownField field) const;

    int32 m_nStatusCode = -1;
    StringA m_StatusText;
    StringA m_PartialText;
    TFields m_Fields;
    // Kept fields no text has set yet; empty outside SetData.
    vector<TFields::iterator> m_Stale;
    // The values of the recognised fields inside their nodes, which stay from parse to parse
    // (only other fields are ever erased); null while a name is absent.
    StringA* m_pKnown[kKnownFieldCount] = {};
    // A field name being read, upper-cased in place: storage reused from line to line.
    StringA m_Name;
};

} // namespace pz
