#include <Platform/XML/XMLParser.h>

namespace pz {

namespace xmlparser_detail {

// The binding of node called name, through a key lent to the set of owning pointers.
XMLParser::TAttrBase* FindAttr(XMLParser::TNodeBase* node, const StringA& name)
{
    XMLParser::TAttrVal<XMLParser::TConverter<void>> keyAttr;
    keyAttr.m_Name = name;
    unique_ptr<XMLParser::TAttrBase> key(&keyAttr);
    const auto found = node->m_Attrs.find(key);
    key.release();
    return found == node->m_Attrs.end() ? nullptr : found->get();
}

} // namespace xmlparser_detail

XMLParser::XMLParser() : ExpatParser(this), m_pCurrent(nullptr), m_nTreeGeneration(0) {}

XMLParser::~XMLParser()
{
    // The tree goes before the expat part; the parser must not call back into a half-gone object.
    m_pCurrent = nullptr;
    m_pRoot.reset();
}

bool XMLParser::Init(TEndCallback onFinish, const char* encoding, const char* namespaceSeparator)
{
    if (!Create(encoding, namespaceSeparator))
        return false;
    EnableElementHandler(true);
    EnableCharacterDataHandler(true);
    m_OnFinish = std::move(onFinish);
    return true;
}

XMLParser::TNodeBase* XMLParser::FindChild(TNodeBase* parent, const char* name)
{
    if (!parent || !name)
        return nullptr;
    // The set holds owning pointers: the key node is lent to the lookup and taken back at once.
    if (!m_KeyNode.m_Name.SetString(name))
        return nullptr;
    unique_ptr<TNodeBase> key(&m_KeyNode);
    const auto found = parent->m_Children.find(key);
    key.release();
    return found == parent->m_Children.end() ? nullptr : found->get();
}

XMLParser::TNodeBase* XMLParser::Find(TNodeBase* node, const char* name)
{
    return node ? FindChild(node, name) : m_pRoot.get();
}

XMLParser::TNodeBase* XMLParser::Insert(TNodeBase* parent, unique_ptr<TNodeBase> node, bool& inserted)
{
    inserted = false;
    if (!parent) {
        // A new tree: the old one goes whole, and so does any position inside it.
        m_pCurrent = nullptr;
        ++m_nTreeGeneration;
        m_pRoot = std::move(node);
        inserted = true;
        return m_pRoot.get();
    }
    TNodeBase* raw = node.get();
    const auto result = parent->m_Children.insert(std::move(node));
    if (!result.second) {
        // Either a child of that name exists (the new node goes with `node`) or no room.
        return result.first._M_node ? result.first->get() : nullptr;
    }
    raw->m_pParent = parent;
    inserted = true;
    return raw;
}

void* XMLParser::AddValueNode(void* parent, const char* name, TConvertFunct converter, TAttrCallback onAttributes,
                              TEndCallback onEnd)
{
    unique_ptr<TNodeBase> fresh(new TNodeFunct());
    if (!fresh || !fresh->m_Name.SetString(name ? name : ""))
        return nullptr;
    TNodeBase* raw = fresh.get();
    static_cast<TNodeFunct*>(raw)->m_Converter = std::move(converter);
    raw->m_OnAttributes = std::move(onAttributes);
    raw->m_OnEnd = std::move(onEnd);
    bool inserted = false;
    TNodeBase* node = Insert(static_cast<TNodeBase*>(parent), std::move(fresh), inserted);
    // A child of that name already there keeps its place; the new node is gone.
    return inserted ? node : nullptr;
}

void XMLParser::OnRestart()
{
    m_pCurrent = nullptr;
    SetParseError(false, nullptr);
}

void XMLParser::OnFinish()
{
    if (m_OnFinish)
        m_OnFinish();
}

void XMLParser::OnStartElement(const char* name, const ExpatParser::TAttrsList& attrs)
{
    TNodeBase* candidate = nullptr;
    if (m_pCurrent)
        candidate = FindChild(m_pCurrent, name);
    else if (m_pRoot && std::strcmp(m_pRoot->m_Name.GetString(), name) == 0)
        candidate = m_pRoot.get();

    if (candidate && candidate->m_OnAttributes) {
        const uint32 generation = m_nTreeGeneration;
        attrs.MoveFirst();
        const bool accepted = candidate->m_OnAttributes(candidate, attrs);
        // The callback may have declared a new root: the candidate is gone with the old tree.
        if (generation != m_nTreeGeneration)
            return;
        if (!accepted)
            candidate = nullptr;
    }
    if (!candidate) {
        // Passed over. One of the current node's own name must not end it at its end tag.
        if (m_pCurrent && std::strcmp(m_pCurrent->m_Name.GetString(), name) == 0)
            ++m_pCurrent->m_nSameNameOpen;
        return;
    }
    m_pCurrent = candidate;
    candidate->m_nSameNameOpen = 0;
    if (!candidate->IsEmpty()) {
        m_Text.Empty();
        m_nTextLength = 0;
    }
    if (!candidate->m_Attrs.empty())
        BindAttrs(candidate, attrs);
}

void XMLParser::OnEndElement(const char* name)
{
    TNodeBase* node = m_pCurrent;
    if (!node || std::strcmp(node->m_Name.GetString(), name) != 0)
        return;
    if (node->m_nSameNameOpen > 0) {
        --node->m_nSameNameOpen;
        return;
    }
    if (!node->IsEmpty()) {
        node->Convert(m_Text);
        // A converter may take the text over and leave another in its place.
        m_nTextLength = kUnknownLength;
    }
    TNodeBase* parent = node->m_pParent;
    if (node->m_OnEnd) {
        const uint32 generation = m_nTreeGeneration;
        node->m_OnEnd();
        if (generation != m_nTreeGeneration)
            return;
    }
    m_pCurrent = parent;
}

void XMLParser::OnCharacterData(const char* text, int len)
{
    if (!m_pCurrent || len <= 0 || m_pCurrent->IsEmpty())
        return;
    if (m_nTextLength == kUnknownLength)
        m_nTextLength = m_Text.GetLength();
    const uint64 length = uint64(m_nTextLength) + uint32(len);
    // The room doubles: a text of many pieces is copied a logarithmic number of times.
    if (length >= m_Text.GetCapacity()) {
        const uint64 doubled = 2 * uint64(m_Text.GetCapacity());
        if (length >= 0xFFFFFFFFu ||
            (!m_Text.SetMaxSize(uint32(doubled > length && doubled < 0xFFFFFFFFu ? doubled : length)) &&
             !m_Text.SetMaxSize(uint32(length)))) {
            m_nTextLength = kUnknownLength;
            return;
        }
    }
    std::memcpy(m_Text.GetPtr() + m_nTextLength, text, size_t(len));
    m_nTextLength = uint32(length);
    m_Text.SetLength(m_nTextLength);
}

void XMLParser::BindAttrs(TNodeBase* node, const ExpatParser::TAttrsList& attrs)
{
    attrs.MoveFirst();
    for (const char* name = attrs.GetName(); name; attrs.MoveNext(), name = attrs.GetName()) {
        m_Text = name;
        m_nTextLength = kUnknownLength;
        if (TAttrBase* found = xmlparser_detail::FindAttr(node, m_Text)) {
            m_Text = attrs.GetVal();
            found->Convert(m_Text);
        }
    }
    m_Text.Empty();
    m_nTextLength = 0;
}

} // namespace pz
