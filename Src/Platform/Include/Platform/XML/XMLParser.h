#pragma once
// Binds an XML document to a tree of expected elements declared in code: each node names one
// element and may capture its text into a target, look at its attributes before it is entered and
// run a callback when it ends. Elements outside the tree are transparent: their content is still
// searched for the expected children, so wrappers and extensions do not hide the data. The
// document's own tree is never built.
//
//   tree: trk -> trkseg -> trkpt          document: gpx > trk > extensions > trkseg > trkpt
//                                          (gpx and extensions pass, trk, trkseg, trkpt enter)
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/XML/ExpatParser.h>

#include <cstring>
#include <type_traits>
#include <utility>

namespace pz {

class XMLParser : public ExpatParser, public ExpatParser::IXMLListener {
public:
    class TNodeBase;
    class TAttrBase;

    using TAttrCallback = function<bool, void*, const ExpatParser::TAttrsList&>;
    using TEndCallback = function<void>;
    using TConvertFunct = function<bool, const StringA&>;

    // The target type of a value node.
    template <class T> struct TConverter {
        using TType = T;
    };

    // Byte-wise order of names (of nodes or attribute bindings).
    struct TSortPred {
        template <class P> bool operator()(const P& a, const P& b) const
        {
            return std::strcmp(a->m_Name.GetString(), b->m_Name.GetString()) < 0;
        }
    };

    using TChildren = set<unique_ptr<TNodeBase>, TSortPred>;
    using TAttrs = set<unique_ptr<TAttrBase>, TSortPred>;

    class TAttrBase : public pzAlloc {
    public:
        virtual ~TAttrBase() = default;
        virtual bool Convert(const StringA& text) = 0;
        virtual bool IsEmpty() const = 0;
        virtual void SetEmpty() = 0;

        StringA m_Name;
    };

    // An attribute binding with a target of C's type; only the untyped kind exists.
    template <class C> class TAttrVal : public TAttrBase {
    public:
        bool Convert(const StringA&) override { return false; }
        bool IsEmpty() const override { return m_pTarget == nullptr; }
        void SetEmpty() override { m_pTarget = nullptr; }
        bool IsValue() const { return true; }

        typename C::TType* m_pTarget = nullptr;
    };

    class TNodeBase : public pzAlloc {
    public:
        // Destroys the bindings and, recursively, the children.
        virtual ~TNodeBase() = default;
        virtual bool Convert(const StringA& text) = 0;
        // True when the node captures no text.
        virtual bool IsEmpty() const = 0;
        virtual void SetEmpty() {}
        virtual bool IsValue() const { return false; }

        StringA m_Name;
        TAttrCallback m_OnAttributes;
        TEndCallback m_OnEnd;
        TNodeBase* m_pParent = nullptr;
        TChildren m_Children;
        TAttrs m_Attrs;
        // Ignored elements of this node's own name open inside it: their end tags do not end it.
        uint32 m_nSameNameOpen = 0;
    };

    // A node that captures its text into a target of C's type (none for the untyped, structural
    // kind); no target: the node captures nothing.
    template <class C> class TNodeVal : public TNodeBase {
    public:
        // double: the text read as a number. StringA: the target and the text exchange contents
        // (the text is the binder's own buffer, which the exchange leaves with the old value).
        bool Convert(const StringA& text) override
        {
            using T = typename C::TType;
            if (!m_pTarget)
                return false;
            if constexpr (std::is_same<T, double>::value) {
                *m_pTarget = text.ToFloat(0, 0);
                return true;
            } else if constexpr (std::is_same<T, StringA>::value) {
                std::swap(*m_pTarget, const_cast<StringA&>(text));
                return true;
            } else {
                return false;
            }
        }
        bool IsEmpty() const override { return m_pTarget == nullptr; }
        void SetEmpty() override { m_pTarget = nullptr; }
        bool IsValue() const override { return true; }

        typename C::TType* m_pTarget = nullptr;
    };

    // A node whose text goes to a converter function.
    class TNodeFunct : public TNodeBase {
    public:
        bool Convert(const StringA& text) override { return m_Converter(text); }
        bool IsEmpty() const override { return !m_Converter; }

        TConvertFunct m_Converter;
    };

    XMLParser();
    ~XMLParser() override;

    // Creates the expat parser as Create does and switches on the element and text handlers;
    // onFinish runs after the final block. False, with nothing switched or stored, when expat
    // cannot make a parser.
    bool Init(TEndCallback onFinish, const char* encoding, const char* namespaceSeparator);

    // Declares the node name under parent (the root when parent is null, which replaces the whole
    // tree), or updates the existing child of that name: its callbacks and target are replaced, its
    // kind stays. Returns the node, null when it cannot be inserted for lack of memory.
    template <class C>
    void* CreateNode(void* parent, const char* name, typename C::TType* target, TAttrCallback onAttributes,
                     TEndCallback onEnd);
    template <class T>
    void* AddValueNode(void* parent, const char* name, T* target, TAttrCallback onAttributes, TEndCallback onEnd)
    {
        return CreateNode<TConverter<T>>(parent, name, target, std::move(onAttributes), std::move(onEnd));
    }
    // A node whose text goes to converter. A parent that already has a child of that name keeps it
    // and gets null back.
    void* AddValueNode(void* parent, const char* name, TConvertFunct converter, TAttrCallback onAttributes,
                       TEndCallback onEnd);

    // The root for a null node (whatever name is); else the child of node called name, or null.
    TNodeBase* Find(TNodeBase* node, const char* name);

    void OnRestart() override;
    void OnFinish() override;
    void OnStartElement(const char* name, const ExpatParser::TAttrsList& attrs) override;
    void OnEndElement(const char* name) override;
    void OnCharacterData(const char* text, int len) override;
    virtual void BindAttrs(TNodeBase* node, const ExpatParser::TAttrsList& attrs);

private:
    // Puts node (owned from here on) under parent, or makes it the root; the node in place, an
    // existing child of the same name (node then destroyed), or null for lack of memory.
    TNodeBase* Insert(TNodeBase* parent, unique_ptr<TNodeBase> node, bool& inserted);
    TNodeBase* FindChild(TNodeBase* parent, const char* name);

    unique_ptr<TNodeBase> m_pRoot;
    TNodeBase* m_pCurrent;
    TEndCallback m_OnFinish;
    // Carries the name of a child lookup.
    TNodeVal<TConverter<void>> m_KeyNode;
    StringA m_Text;
    // m_Text's length while the parser alone writes it (kUnknownLength after a converter took it):
    // text handed over in many pieces is appended without measuring the string each time.
    static constexpr uint32 kUnknownLength = 0xFFFFFFFFu;
    uint32 m_nTextLength = 0;
    // Counts new roots, so that a callback that replaces the tree is noticed after it returns.
    uint32 m_nTreeGeneration;
};

template <class C>
void* XMLParser::CreateNode(void* parent, const char* name, typename C::TType* target, TAttrCallback onAttributes,
                            TEndCallback onEnd)
{
    TNodeBase* node = parent ? FindChild(static_cast<TNodeBase*>(parent), name) : nullptr;
    if (!node) {
        unique_ptr<TNodeBase> fresh(new TNodeVal<C>());
        if (!fresh || !fresh->m_Name.SetString(name ? name : ""))
            return nullptr;
        bool inserted = false;
        node = Insert(static_cast<TNodeBase*>(parent), std::move(fresh), inserted);
        if (!node)
            return nullptr;
    }
    // Stored last, once the node is in place. A reused node keeps its kind: the target reaches
    // only a node of the kind it was made for.
    node->m_OnAttributes = std::move(onAttributes);
    node->m_OnEnd = std::move(onEnd);
    if (TNodeVal<C>* typed = dynamic_cast<TNodeVal<C>*>(node))
        typed->m_pTarget = target;
    return node;
}

} // namespace pz
