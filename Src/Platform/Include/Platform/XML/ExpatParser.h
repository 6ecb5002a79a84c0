#pragma once
// The event-driven XML reader: one expat parser whose callbacks go to a listener. The owner
// switches each kind of event on or off, feeds the parser from a stream in fixed blocks or from
// its own buffers, and a callback may stop the parse with a message. Expat's memory comes from
// the platform heap; no external-entity handler is ever installed, so nothing is fetched.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Strings/DString.h>

struct XML_ParserStruct;

namespace pz {

class Stream;

class ExpatParser : public pzAlloc {
public:
    // The attributes of one start tag as expat hands them over (name and value pointers
    // alternating, ended by a null name), with a cursor. Valid only during the OnStartElement
    // call that receives it.
    class TAttrsList {
    public:
        explicit TAttrsList(const char** attrs) : m_pAttrs(attrs), m_pCur(attrs) {}

        void MoveFirst() const { m_pCur = m_pAttrs; }
        // False, cursor unchanged, on the terminating entry; else moves one pair on and tells
        // whether the new position holds an attribute.
        bool MoveNext() const;
        // Name and value at the cursor; null on the terminating entry.
        const char* GetName() const { return m_pCur ? m_pCur[0] : nullptr; }
        const char* GetVal() const { return m_pCur && m_pCur[0] ? m_pCur[1] : nullptr; }
        // Value of the first attribute called name (ASCII case folded with noCase), the cursor
        // left on it; null, cursor on the terminating entry, when there is none.
        const char* Find(const char* name, bool noCase) const;
        // The attribute exists and its value equals value under the same case rule.
        bool Exist(const char* name, const char* value, bool noCase) const;

    private:
        const char** m_pAttrs;
        mutable const char** m_pCur;
    };

    // Receives the parser's events; the slot order is part of the interface.
    class IXMLListener {
    public:
        virtual ~IXMLListener() = default;
        virtual void OnCreate() {}
        virtual void OnRestart() = 0;
        // After every final block, whatever its outcome.
        virtual void OnFinish() = 0;
        virtual void OnStartElement(const char* name, const TAttrsList& attrs) = 0;
        virtual void OnEndElement(const char* name) = 0;
        // Not zero-terminated; one text run may come in several calls.
        virtual void OnCharacterData(const char* text, int len) = 0;
        virtual void OnProcessingInstruction(const char*, const char*) {}
        virtual void OnComment(const char*) {}
        virtual void OnStartCdataSection() {}
        virtual void OnEndCdataSection() {}
        virtual void OnDefault(const char*, int) {}
        // Never called: no external-entity handler is installed.
        virtual int OnExternalEntityRef(const char*, const char*, const char*, const char*) { return 0; }
        // True reads the unknown encoding as ISO-8859-1; false fails the parse.
        virtual bool OnUnknownEncoding(const char*) { return false; }
        virtual void OnStartNamespaceDecl(const char*, const char*) {}
        virtual void OnEndNamespaceDecl(const char*) {}
        // A missing standalone declaration arrives as true (expat reports it as -1).
        virtual void OnXmlDecl(const char*, const char*, bool) {}
        virtual void OnStartDoctypeDecl(const char*, const char*, const char*, bool) {}
        virtual void OnEndDoctypeDecl() {}
    };

    // The block size of Parse(Stream&); filter streams in front of it use it too.
    static constexpr int kParseBufferSize = 131072;

    // The listener is not owned and stays for the object's life. No expat parser exists yet.
    explicit ExpatParser(IXMLListener* listener);
    ExpatParser(const ExpatParser&) = delete;
    ExpatParser& operator=(const ExpatParser&) = delete;
    virtual ~ExpatParser();

    // A new parser in place of any old one; empty texts count as null. A separator turns namespace
    // processing on. No handler is installed (the switches are recorded, Reset applies them).
    // False, with no parser, when expat cannot make one.
    bool Create(const char* encoding, const char* namespaceSeparator);
    bool IsInitialized() const { return m_p != nullptr; }
    void Destroy();
    // Back to ready: the recorded handlers are installed again (the default one expanding) and the
    // listener's OnRestart runs. Nothing without a parser.
    void Reset(const char* encoding);

    // Handler switches: install or remove the forwarding handler and record the choice.
    void EnableStartElementHandler(bool enable);
    void EnableEndElementHandler(bool enable);
    void EnableElementHandler(bool enable);
    void EnableCharacterDataHandler(bool enable);
    void EnableProcessingInstructionHandler(bool enable);
    void EnableCommentHandler(bool enable);
    void EnableStartCdataSectionHandler(bool enable);
    void EnableEndCdataSectionHandler(bool enable);
    void EnableCdataSectionHandler(bool enable);
    void EnableDefaultHandler(bool enable, bool expand);
    void EnableUnknownEncodingHandler(bool enable);
    void EnableStartNamespaceDeclHandler(bool enable);
    void EnableEndNamespaceDeclHandler(bool enable);
    void EnableNamespaceDeclHandler(bool enable);
    void EnableXmlDeclHandler(bool enable);
    void EnableStartDoctypeDeclHandler(bool enable);
    void EnableEndDoctypeDeclHandler(bool enable);
    void EnableDoctypeDeclHandler(bool enable);

    static int GetParseBufferSize() { return kParseBufferSize; }
    // The whole stream in blocks of GetParseBufferSize() bytes. True when the document parsed and
    // no callback set an error; false also on a read error of the stream.
    bool Parse(Stream& stream);
    // A negative len: data is zero-terminated. OnFinish runs after a final block. True when expat
    // succeeds and no callback set an error.
    bool Parse(const unsigned char* data, int len, bool isFinal);
    // Expat's own input buffer of at least len bytes, handed over with ParseBuffer.
    void* GetBuffer(int len);
    // Expat's status alone; OnFinish runs after a final block.
    bool ParseBuffer(int len, bool isFinal);

    // error true: the text becomes message ("Callback abort" for null) and expat stops for good.
    // error false: the text is emptied, expat left alone.
    void SetParseError(bool error, const char* message);
    // Stops expat for good, without an error text.
    void AbortParse();
    // The error text, or expat's text for its current error ("" when there is none).
    const char* GetErrorString() const;

    // Expat's position of the event being reported (line from 1, column from 0).
    long GetCurrentByteIndex() const;
    int GetCurrentLineNumber() const;
    int GetCurrentColumnNumber() const;
    int GetCurrentByteCount() const;
    const char* GetInputContext(int* offset, int* size) const;
    // (current position in the context buffer, bytes from there to its end); (null, 0) without one.
    pair<const char*, int> GetCurrentInputContext() const;
    static const char* GetExpatVersion();

private:
    // One flag per single handler, in the order the handlers are installed again by Reset.
    enum THandler : unsigned {
        eStartElement,
        eEndElement,
        eCharacterData,
        eProcessingInstruction,
        eComment,
        eStartCdataSection,
        eEndCdataSection,
        eDefault,
        eUnknownEncoding,
        eStartNamespaceDecl,
        eEndNamespaceDecl,
        eXmlDecl,
        eStartDoctypeDecl,
        eEndDoctypeDecl,
        eHandlerCount
    };
    // Installs (or removes) one handler in the parser and records the flag.
    void Switch(THandler handler, bool enable, bool expandDefault = true);
    void Install(THandler handler, bool enable, bool expandDefault);
    bool HasParser() const;
    bool Failed(int status) const;

    XML_ParserStruct* m_p;
    IXMLListener* m_pListener;
    StringA m_ErrorText;
    bool m_Handlers[eHandlerCount];
};

} // namespace pz
