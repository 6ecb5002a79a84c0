#include <Platform/XML/ExpatParser.h>

#include <Platform/IO/StreamBase.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/auto_thread_buff_ptr.h>

#include <expat.h>
#include <cstring>

namespace pz {

namespace expatparser_detail {

using IXMLListener = ExpatParser::IXMLListener;

// Expat's memory from the platform heap; a release after shut-down goes to the orphan report.
void* expat_Alloc(size_t size)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data ? data->m_pMemMgr->Malloc(static_cast<unsigned long>(size)) : nullptr;
}

void* expat_Realloc(void* p, size_t size)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data ? data->m_pMemMgr->Realloc(p, static_cast<unsigned long>(size)) : nullptr;
}

void expat_Free(void* p)
{
    if (p)
        HeapFree(p);
}

const XML_Memory_Handling_Suite kExpatMemory = {expat_Alloc, expat_Realloc, expat_Free};

inline IXMLListener* Listener(void* data) { return static_cast<IXMLListener*>(data); }

void StartElementHandler(void* data, const XML_Char* name, const XML_Char** attrs)
{
    const ExpatParser::TAttrsList list(attrs);
    Listener(data)->OnStartElement(name, list);
}
void EndElementHandler(void* data, const XML_Char* name) { Listener(data)->OnEndElement(name); }
void CharacterDataHandler(void* data, const XML_Char* text, int len) { Listener(data)->OnCharacterData(text, len); }
void ProcessingInstructionHandler(void* data, const XML_Char* target, const XML_Char* text)
{
    Listener(data)->OnProcessingInstruction(target, text);
}
void CommentHandler(void* data, const XML_Char* text) { Listener(data)->OnComment(text); }
void StartCdataSectionHandler(void* data) { Listener(data)->OnStartCdataSection(); }
void EndCdataSectionHandler(void* data) { Listener(data)->OnEndCdataSection(); }
void DefaultHandler(void* data, const XML_Char* text, int len) { Listener(data)->OnDefault(text, len); }
void StartNamespaceDeclHandler(void* data, const XML_Char* prefix, const XML_Char* uri)
{
    Listener(data)->OnStartNamespaceDecl(prefix, uri);
}
void EndNamespaceDeclHandler(void* data, const XML_Char* prefix) { Listener(data)->OnEndNamespaceDecl(prefix); }
void XmlDeclHandler(void* data, const XML_Char* version, const XML_Char* encoding, int standalone)
{
    Listener(data)->OnXmlDecl(version, encoding, standalone != 0);
}
void StartDoctypeDeclHandler(void* data, const XML_Char* name, const XML_Char* sysid, const XML_Char* pubid,
                             int hasInternalSubset)
{
    Listener(data)->OnStartDoctypeDecl(name, sysid, pubid, hasInternalSubset != 0);
}
void EndDoctypeDeclHandler(void* data) { Listener(data)->OnEndDoctypeDecl(); }

// Any single-byte encoding the listener accepts is read as ISO-8859-1: byte n is code point n.
int UnknownEncodingHandler(void* data, const XML_Char* name, XML_Encoding* info)
{
    for (int i = 0; i < 256; ++i)
        info->map[i] = i;
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return Listener(data)->OnUnknownEncoding(name) ? XML_STATUS_OK : XML_STATUS_ERROR;
}

inline const char* NullIfEmpty(const char* s) { return s && *s ? s : nullptr; }

} // namespace expatparser_detail

using namespace expatparser_detail;

// ---- TAttrsList ----

bool ExpatParser::TAttrsList::MoveNext() const
{
    if (!m_pCur || !m_pCur[0])
        return false;
    m_pCur += 2;
    return m_pCur[0] != nullptr;
}

const char* ExpatParser::TAttrsList::Find(const char* pszStr, bool noCase) const
{
    PZ_ASSERT(pszStr != nullptr);
    m_pCur = m_pAttrs;
    if (!m_pCur)
        return nullptr;
    for (; m_pCur[0]; m_pCur += 2) {
        if (pszStr && (noCase ? strcmp_nocase(m_pCur[0], pszStr) : std::strcmp(m_pCur[0], pszStr)) == 0)
            return m_pCur[1];
    }
    return nullptr;
}

bool ExpatParser::TAttrsList::Exist(const char* name, const char* value, bool noCase) const
{
    const char* found = Find(name, noCase);
    if (!found || !value)
        return false;
    return (noCase ? strcmp_nocase(found, value) : std::strcmp(found, value)) == 0;
}

// ---- ExpatParser ----

ExpatParser::ExpatParser(IXMLListener* listener) : m_p(nullptr), m_pListener(listener), m_Handlers{} {}

ExpatParser::~ExpatParser() { Destroy(); }

bool ExpatParser::Create(const char* encoding, const char* namespaceSeparator)
{
    Destroy();
    encoding = NullIfEmpty(encoding);
    namespaceSeparator = NullIfEmpty(namespaceSeparator);
    XML_Char separator = namespaceSeparator ? namespaceSeparator[0] : 0;
    m_p = XML_ParserCreate_MM(encoding, &kExpatMemory, namespaceSeparator ? &separator : nullptr);
    if (!m_p)
        return false;
    m_pListener->OnCreate();
    XML_SetUserData(m_p, m_pListener);
    return true;
}

void ExpatParser::Destroy()
{
    if (m_p) {
        XML_ParserFree(m_p);
        m_p = nullptr;
    }
}

void ExpatParser::Reset(const char* encoding)
{
    if (!m_p)
        return;
    XML_ParserReset(m_p, NullIfEmpty(encoding));
    for (unsigned h = 0; h < eHandlerCount; ++h)
        if (m_Handlers[h])
            Install(static_cast<THandler>(h), true, true);
    XML_SetUserData(m_p, m_pListener);
    m_pListener->OnRestart();
}

bool ExpatParser::HasParser() const
{
    PZ_ASSERT(m_p != NULL);
    return m_p != nullptr;
}

void ExpatParser::Install(THandler handler, bool enable, bool expandDefault)
{
    XML_Parser p = m_p;
    switch (handler) {
    case eStartElement:
        XML_SetStartElementHandler(p, enable ? StartElementHandler : nullptr);
        break;
    case eEndElement:
        XML_SetEndElementHandler(p, enable ? EndElementHandler : nullptr);
        break;
    case eCharacterData:
        XML_SetCharacterDataHandler(p, enable ? CharacterDataHandler : nullptr);
        break;
    case eProcessingInstruction:
        XML_SetProcessingInstructionHandler(p, enable ? ProcessingInstructionHandler : nullptr);
        break;
    case eComment:
        XML_SetCommentHandler(p, enable ? CommentHandler : nullptr);
        break;
    case eStartCdataSection:
        XML_SetStartCdataSectionHandler(p, enable ? StartCdataSectionHandler : nullptr);
        break;
    case eEndCdataSection:
        XML_SetEndCdataSectionHandler(p, enable ? EndCdataSectionHandler : nullptr);
        break;
    case eDefault:
        if (expandDefault)
            XML_SetDefaultHandlerExpand(p, enable ? DefaultHandler : nullptr);
        else
            XML_SetDefaultHandler(p, enable ? DefaultHandler : nullptr);
        break;
    case eUnknownEncoding:
        XML_SetUnknownEncodingHandler(p, enable ? UnknownEncodingHandler : nullptr, enable ? m_pListener : nullptr);
        break;
    case eStartNamespaceDecl:
        XML_SetStartNamespaceDeclHandler(p, enable ? StartNamespaceDeclHandler : nullptr);
        break;
    case eEndNamespaceDecl:
        XML_SetEndNamespaceDeclHandler(p, enable ? EndNamespaceDeclHandler : nullptr);
        break;
    case eXmlDecl:
        XML_SetXmlDeclHandler(p, enable ? XmlDeclHandler : nullptr);
        break;
    case eStartDoctypeDecl:
        XML_SetStartDoctypeDeclHandler(p, enable ? StartDoctypeDeclHandler : nullptr);
        break;
    case eEndDoctypeDecl:
        XML_SetEndDoctypeDeclHandler(p, enable ? EndDoctypeDeclHandler : nullptr);
        break;
    case eHandlerCount:
        break;
    }
}

void ExpatParser::Switch(THandler handler, bool enable, bool expandDefault)
{
    // The choice is recorded even without a parser, so that a later Reset applies it.
    m_Handlers[handler] = enable;
    if (HasParser())
        Install(handler, enable, expandDefault);
}

void ExpatParser::EnableStartElementHandler(bool enable) { Switch(eStartElement, enable); }
void ExpatParser::EnableEndElementHandler(bool enable) { Switch(eEndElement, enable); }
void ExpatParser::EnableElementHandler(bool enable)
{
    Switch(eStartElement, enable);
    Switch(eEndElement, enable);
}
void ExpatParser::EnableCharacterDataHandler(bool enable) { Switch(eCharacterData, enable); }
void ExpatParser::EnableProcessingInstructionHandler(bool enable) { Switch(eProcessingInstruction, enable); }
void ExpatParser::EnableCommentHandler(bool enable) { Switch(eComment, enable); }
void ExpatParser::EnableStartCdataSectionHandler(bool enable) { Switch(eStartCdataSection, enable); }
void ExpatParser::EnableEndCdataSectionHandler(bool enable) { Switch(eEndCdataSection, enable); }
void ExpatParser::EnableCdataSectionHandler(bool enable)
{
    Switch(eStartCdataSection, enable);
    Switch(eEndCdataSection, enable);
}
void ExpatParser::EnableDefaultHandler(bool enable, bool expand) { Switch(eDefault, enable, expand); }
void ExpatParser::EnableUnknownEncodingHandler(bool enable) { Switch(eUnknownEncoding, enable); }
void ExpatParser::EnableStartNamespaceDeclHandler(bool enable) { Switch(eStartNamespaceDecl, enable); }
void ExpatParser::EnableEndNamespaceDeclHandler(bool enable) { Switch(eEndNamespaceDecl, enable); }
void ExpatParser::EnableNamespaceDeclHandler(bool enable)
{
    Switch(eStartNamespaceDecl, enable);
    Switch(eEndNamespaceDecl, enable);
}
void ExpatParser::EnableXmlDeclHandler(bool enable) { Switch(eXmlDecl, enable); }
void ExpatParser::EnableStartDoctypeDeclHandler(bool enable) { Switch(eStartDoctypeDecl, enable); }
void ExpatParser::EnableEndDoctypeDeclHandler(bool enable) { Switch(eEndDoctypeDecl, enable); }
void ExpatParser::EnableDoctypeDeclHandler(bool enable)
{
    Switch(eStartDoctypeDecl, enable);
    Switch(eEndDoctypeDecl, enable);
}

bool ExpatParser::Failed(int status) const { return status != XML_STATUS_OK || !m_ErrorText.IsEmpty(); }

bool ExpatParser::Parse(Stream& stream)
{
    if (!HasParser())
        return false;
    const unsigned long block = static_cast<unsigned long>(kParseBufferSize);
    auto_thread_buff_ptr<unsigned char> buffer(block);
    if (!buffer.get())
        return false;
    bool finalPassed = false;
    for (;;) {
        const unsigned long got = stream.Read(buffer.get(), block);
        // A negative count (the filter stream's failure) or more than was asked for: a read error.
        if (static_cast<long>(got) < 0 || got > block)
            return false;
        if (got == 0) {
            if (finalPassed)
                return true;
            // The input was empty or its last block exactly full: the end still has to be told.
            const int status = XML_Parse(m_p, reinterpret_cast<const char*>(buffer.get()), 0, XML_TRUE);
            m_pListener->OnFinish();
            return !Failed(status);
        }
        const bool isFinal = got < block;
        const int status = XML_Parse(m_p, reinterpret_cast<const char*>(buffer.get()), static_cast<int>(got),
                                     isFinal ? XML_TRUE : XML_FALSE);
        if (isFinal) {
            finalPassed = true;
            m_pListener->OnFinish();
        }
        if (Failed(status))
            return false;
    }
}

bool ExpatParser::Parse(const unsigned char* data, int len, bool isFinal)
{
    if (!HasParser())
        return false;
    if (len < 0)
        len = data ? static_cast<int>(std::strlen(reinterpret_cast<const char*>(data))) : 0;
    const int status = XML_Parse(m_p, reinterpret_cast<const char*>(data), len, isFinal ? XML_TRUE : XML_FALSE);
    if (isFinal)
        m_pListener->OnFinish();
    return !Failed(status);
}

void* ExpatParser::GetBuffer(int len) { return HasParser() ? XML_GetBuffer(m_p, len) : nullptr; }

bool ExpatParser::ParseBuffer(int len, bool isFinal)
{
    if (!HasParser())
        return false;
    const int status = XML_ParseBuffer(m_p, len, isFinal ? XML_TRUE : XML_FALSE);
    if (isFinal)
        m_pListener->OnFinish();
    return status == XML_STATUS_OK;
}

void ExpatParser::SetParseError(bool error, const char* message)
{
    if (!error) {
        m_ErrorText.Empty();
        return;
    }
    m_ErrorText = message ? message : "Callback abort";
    // An empty message would read as no error at all.
    if (m_ErrorText.IsEmpty())
        m_ErrorText = "Callback abort";
    if (m_p)
        XML_StopParser(m_p, XML_FALSE);
}

void ExpatParser::AbortParse()
{
    if (HasParser())
        XML_StopParser(m_p, XML_FALSE);
}

const char* ExpatParser::GetErrorString() const
{
    if (!m_ErrorText.IsEmpty())
        return m_ErrorText.GetString();
    // Expat has no text for "no error"; callers get an empty one rather than null.
    const char* text = XML_ErrorString(m_p ? XML_GetErrorCode(m_p) : XML_ERROR_NONE);
    return text ? text : "";
}

long ExpatParser::GetCurrentByteIndex() const
{
    return HasParser() ? static_cast<long>(XML_GetCurrentByteIndex(m_p)) : -1;
}

int ExpatParser::GetCurrentLineNumber() const
{
    return HasParser() ? static_cast<int>(XML_GetCurrentLineNumber(m_p)) : 0;
}

int ExpatParser::GetCurrentColumnNumber() const
{
    return HasParser() ? static_cast<int>(XML_GetCurrentColumnNumber(m_p)) : 0;
}

int ExpatParser::GetCurrentByteCount() const { return HasParser() ? XML_GetCurrentByteCount(m_p) : 0; }

const char* ExpatParser::GetInputContext(int* offset, int* size) const
{
    return HasParser() ? XML_GetInputContext(m_p, offset, size) : nullptr;
}

pair<const char*, int> ExpatParser::GetCurrentInputContext() const
{
    if (!m_p)
        return pair<const char*, int>(nullptr, 0);
    int offset = 0, size = 0;
    const char* context = XML_GetInputContext(m_p, &offset, &size);
    if (!context || offset < 0 || offset > size)
        return pair<const char*, int>(nullptr, 0);
    return pair<const char*, int>(context + offset, size - offset);
}

const char* ExpatParser::GetExpatVersion() { return XML_ExpatVersion(); }

} // namespace pz
