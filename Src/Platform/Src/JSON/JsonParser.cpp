#include <Platform/JSON/JsonParser.h>
#include <Platform/Math/SaturatingCast.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/VariantType.h>
#include <cstring>
#include <type_traits>
#include <typeinfo>

namespace pz {

namespace jsonparser_detail {

using VD1 = vector<double>;
using VD2 = vector<VD1>;
using VD3 = vector<VD2>;
using VD4 = vector<VD3>;

template <class T> struct IsInnerContainer : std::false_type {};
template <> struct IsInnerContainer<VD1> : std::true_type {};
template <> struct IsInnerContainer<VD2> : std::true_type {};
template <> struct IsInnerContainer<VD3> : std::true_type {};

// The conversions of a value event into a target of each kind.
bool Store(int& t, const StringA& text) { return t = text.ToInt(), true; }
bool Store(int& t, bool v) { return t = v ? 1 : 0, true; }
bool Store(int& t, long v) { return t = static_cast<int>(static_cast<uint32>(v)), true; }
bool Store(int& t, double v) { return t = SaturateToInt32(v), true; }

bool Store(unsigned int& t, const StringA& text) { return t = static_cast<unsigned int>(text.ToInt()), true; }
bool Store(unsigned int& t, bool v) { return t = v ? 1 : 0, true; }
bool Store(unsigned int& t, long v) { return t = static_cast<unsigned int>(v), true; }
bool Store(unsigned int& t, double v) { return t = static_cast<unsigned int>(SaturateToInt64(v)), true; }

bool Store(long& t, const StringA& text) { return t = text.ToLargeInt(), true; }
bool Store(long& t, bool v) { return t = v ? 1 : 0, true; }
bool Store(long& t, long v) { return t = v, true; }
bool Store(long& t, double v) { return t = SaturateToInt64(v), true; }

bool Store(float& t, const StringA& text) { return t = static_cast<float>(AtoF(text.GetString())), true; }
bool Store(float& t, bool v) { return t = v ? 1.0f : 0.0f, true; }
bool Store(float& t, long v) { return t = static_cast<float>(v), true; }
bool Store(float& t, double v) { return t = static_cast<float>(v), true; }

bool Store(double& t, const StringA& text) { return t = AtoF(text.GetString()), true; }
bool Store(double& t, bool v) { return t = v ? 1.0 : 0.0, true; }
bool Store(double& t, long v) { return t = static_cast<double>(v), true; }
bool Store(double& t, double v) { return t = v, true; }

// Texts: up to a NUL byte; numbers as decimal digits and "%f" (with '.' whatever the locale).
bool Store(StringA& t, const StringA& text) { return t.SetString(text.GetString()); }
bool Store(StringA& t, bool v) { return t.SetString(v ? "1" : "0"); }
bool Store(StringA& t, long v) { return t.Format_("%ld", v); }
bool Store(StringA& t, double v) { return t.FormatLI_("%f", v); }

template <class V> bool Store(StringW& t, const V& v)
{
    StringA text;
    return Store(text, v) && t.SetString(text.GetString());
}

} // namespace jsonparser_detail

// ---- Pairs ----

JsonParser::TPairBase* JsonParser::TPairBase::GetArray(BlockAllocMgr::PAllocator&) { return nullptr; }
void JsonParser::TPairBase::SetKey(const char*, unsigned int) {}

JsonParser::TParentPair::TParentPair(TStartCallback onStart, TEndCallback onEnd)
    : m_OnStart(std::move(onStart)), m_OnEnd(std::move(onEnd))
{
}

JsonParser::TParentPair::~TParentPair()
{
    for (TChildren::iterator it = m_Children.begin(); it != m_Children.end(); ++it)
        if (it->second)
            it->second->~TPairBase();
}

void JsonParser::TParentPair::Rebind(TStartCallback onStart, TEndCallback onEnd)
{
    m_OnStart = std::move(onStart);
    m_OnEnd = std::move(onEnd);
}

JsonParser::TGrabberPair::TGrabberPair(IGrabber& grabber, TStartCallback onStart, TEndCallback onEnd)
    : TParentPair(std::move(onStart), std::move(onEnd)), m_pGrabber(&grabber)
{
}

void JsonParser::TGrabberPair::Rebind(IGrabber& grabber, TStartCallback onStart, TEndCallback onEnd)
{
    TParentPair::Rebind(std::move(onStart), std::move(onEnd));
    m_pGrabber = &grabber;
    m_nDepth = 0;
}

template <class T> template <class V> bool JsonParser::TConvertValuePair<T>::Store(const V& value)
{
    if constexpr (jsonparser_detail::IsInnerContainer<T>::value)
        return false; // an inner array belongs here, not a scalar
    else {
        T* v = GetVal();
        return v && jsonparser_detail::Store(*v, value);
    }
}
template <class T> bool JsonParser::TConvertValuePair<T>::Convert(const StringA& text) { return Store(text); }
template <class T> bool JsonParser::TConvertValuePair<T>::Convert(const bool& value) { return Store(value); }
template <class T> bool JsonParser::TConvertValuePair<T>::Convert(const long& value) { return Store(value); }
template <class T> bool JsonParser::TConvertValuePair<T>::Convert(const double& value) { return Store(value); }

template <class T>
bool JsonParser::TConvertValuePair<T>::ConvertText(const char* text, unsigned long length, StringA& scratch)
{
    if constexpr (std::is_same<T, StringA>::value) {
        // A text target takes the characters up to a NUL straight from the event, as from a copy.
        (void)scratch;
        T* v = GetVal();
        return v && v->SetString(text, static_cast<uint32>(length));
    } else
        return scratch.SetString(text, static_cast<uint32>(length)) && Convert(scratch);
}

template <class C> JsonParser::TValueArrayPair<C>::~TValueArrayPair()
{
    if (m_pInner)
        m_pInner->~TPairBase();
}

template <class C> JsonParser::TPairBase* JsonParser::TValueArrayPair<C>::GetArray(BlockAllocMgr::PAllocator& storage)
{
    if (m_bReady) {
        m_bReady = false;
        return this;
    }
    if constexpr (!jsonparser_detail::IsInnerContainer<TElement>::value) {
        (void)storage;
        return nullptr;
    } else {
        // An inner array: a new inner container, filled by the one inner pair.
        TElement* inner = GetVal();
        using TInner = TValueArrayPair<TElement>;
        if (inner && !m_pInner) {
            if (void* block = storage.Malloc(sizeof(TInner)))
                m_pInner = ::new (block) TInner(*inner);
        }
        if (!inner || !m_pInner)
            // No room: the elements then reach this pair, whose conversions fail the parse.
            return this;
        TInner* pair = static_cast<TInner*>(m_pInner);
        pair->Rebind(*inner);
        pair->m_bReady = false;
        return pair;
    }
}

template <class C> typename JsonParser::TValueArrayPair<C>::TElement* JsonParser::TValueArrayPair<C>::GetVal()
{
    C& c = Target();
    c.emplace_back();
    if (c.is_alloc_failed()) {
        c.get_allocator().set_alloc_failed(false);
        return nullptr;
    }
    return &c.back();
}

template <class T>
JsonParser::TValuePairContextCallback<T>::TValuePairContextCallback(TParentPair* parent, TContextCallback callback)
    : TConvertValuePair<T>(nullptr), m_pParent(parent), m_Callback(std::move(callback))
{
}

template <class T> void JsonParser::TValuePairContextCallback<T>::Rebind(TParentPair* parent, TContextCallback callback)
{
    m_pParent = parent;
    m_Callback = std::move(callback);
    m_Key.Empty();
    m_Value.Empty();
    this->m_bArraySection = false;
}

template <class T> void JsonParser::TValuePairContextCallback<T>::SetKey(const char* key, unsigned int length)
{
    m_Key.SetString(key, length);
}

template <class T> bool JsonParser::TValuePairContextCallback<T>::Notify(bool converted)
{
    if (!converted)
        return false;
    if (!m_Callback)
        return true;
    // The callback may register this very key again: it runs on a copy.
    const TContextCallback callback = m_Callback;
    return callback(m_pParent, m_Key.GetString(), m_Value);
}

template <class T> bool JsonParser::TValuePairContextCallback<T>::Convert(const StringA& text)
{
    return Notify(TConvertValuePair<T>::Convert(text));
}
template <class T>
bool JsonParser::TValuePairContextCallback<T>::ConvertText(const char* text, unsigned long length, StringA& scratch)
{
    return Notify(TConvertValuePair<T>::ConvertText(text, length, scratch));
}
template <class T> bool JsonParser::TValuePairContextCallback<T>::Convert(const bool& value)
{
    return Notify(TConvertValuePair<T>::Convert(value));
}
template <class T> bool JsonParser::TValuePairContextCallback<T>::Convert(const long& value)
{
    return Notify(TConvertValuePair<T>::Convert(value));
}
template <class T> bool JsonParser::TValuePairContextCallback<T>::Convert(const double& value)
{
    return Notify(TConvertValuePair<T>::Convert(value));
}

template class JsonParser::TValuePair<int>;
template class JsonParser::TValuePair<unsigned int>;
template class JsonParser::TValuePair<float>;
template class JsonParser::TValuePair<double>;
template class JsonParser::TValuePair<StringA>;
template class JsonParser::TValuePair<StringW>;
template class JsonParser::TValueArrayPair<deque<StringA>>;
template class JsonParser::TValueArrayPair<jsonparser_detail::VD1>;
template class JsonParser::TValueArrayPair<vector<long>>;
template class JsonParser::TValueArrayPair<jsonparser_detail::VD2>;
template class JsonParser::TValueArrayPair<jsonparser_detail::VD3>;
template class JsonParser::TValueArrayPair<jsonparser_detail::VD4>;
template class JsonParser::TValuePairContextCallback<StringA>;

// ---- The reader ----

JsonParser::JsonParser(TStartCallback onStart, TEndCallback onEnd) : m_Storage(false), m_Parser(this)
{
    {
        // The root lives on the heap; its children's tree header comes from the storage.
        BlockAllocMgr::PAllocatorSelector select(&m_Storage);
        m_pRoot = make_shared<TParentPair>(std::move(onStart), std::move(onEnd));
    }
    m_pSkip = Make<TSkipArray>();
    m_Stack.reserve(128);
    ResetStack();
}

JsonParser::~JsonParser() { Reset(); }

void JsonParser::Reset()
{
    m_Stack.clear();
    m_pRoot.reset();
    if (m_pSkip) {
        m_pSkip->~TSkipArray();
        m_pSkip = nullptr;
    }
    for (TPairBase* spare : m_Spares)
        spare->~TPairBase();
    m_Spares.clear();
    m_Storage.Free();
}

template <class P, class... Args> P* JsonParser::Make(Args&&... args)
{
    void* block = m_Storage.Malloc(sizeof(P));
    if (!block)
        return nullptr;
    BlockAllocMgr::PAllocatorSelector select(&m_Storage);
    return ::new (block) P(std::forward<Args>(args)...);
}

template <class P, class... Args> bool JsonParser::Place(TPairBase** slot, Args&&... args)
{
    TPairBase* old = *slot;
    if (old && typeid(*old) == typeid(P)) {
        static_cast<P*>(old)->Rebind(std::forward<Args>(args)...);
        return true;
    }
    P* pair = nullptr;
    for (size_t i = 0; i < m_Spares.size(); ++i) {
        const TPairBase& spare = *m_Spares[i];
        if (typeid(spare) == typeid(P)) {
            pair = static_cast<P*>(m_Spares[i]);
            m_Spares[i] = m_Spares.back();
            m_Spares.pop_back();
            pair->Rebind(std::forward<Args>(args)...);
            break;
        }
    }
    if (!pair && !(pair = Make<P>(std::forward<Args>(args)...)))
        return false;
    if (old) {
        bool kept = false;
        if (!old->GetParentPair()) {
            m_Spares.push_back(old);
            kept = !m_Spares.is_alloc_failed();
            m_Spares.set_alloc_failed(false);
        }
        if (!kept)
            old->~TPairBase();
    }
    *slot = pair;
    return true;
}

JsonParser::TPairBase** JsonParser::Slot(TPairBase* parent, const char* key, TParentPair** owner)
{
    TParentPair* under = parent ? parent->GetParentPair() : m_pRoot.get();
    if (!under || !m_RegKey.SetString(key))
        return nullptr;
    if (owner)
        *owner = under;
    TParentPair::TChildren::iterator it = under->m_Children.find(m_RegKey);
    if (it != under->m_Children.end())
        return &it->second;
    BlockAllocMgr::PAllocatorSelector select(&m_Storage);
    pair<TParentPair::TChildren::iterator, bool> added =
        under->m_Children.insert(TParentPair::TChildren::value_type(m_RegKey, nullptr));
    if (!added.second) {
        under->m_Children.get_allocator().set_alloc_failed(false);
        return nullptr;
    }
    // A key copy refused on the way into the node leaves it empty, out of order among its
    // siblings: later look-ups would miss keys or find a pair bound to an old target.
    if (std::strcmp(added.first->first.GetString(), m_RegKey.GetString()) != 0) {
        under->m_Children.erase(added.first);
        under->m_Children.get_allocator().set_alloc_failed(false);
        return nullptr;
    }
    return &added.first->second;
}

JsonParser::TParentPair* JsonParser::AddParentPair(TPairBase* parent, const char* key, TStartCallback onStart,
                                                   TEndCallback onEnd)
{
    TPairBase** slot = Slot(parent, key);
    if (!slot || !Place<TParentPair>(slot, std::move(onStart), std::move(onEnd)))
        return nullptr;
    return static_cast<TParentPair*>(*slot);
}

JsonParser::TPairBase* JsonParser::AddParentGrabberPair(TPairBase* parent, const char* key, IGrabber& grabber,
                                                        TStartCallback onStart, TEndCallback onEnd)
{
    TPairBase** slot = Slot(parent, key);
    if (!slot || !Place<TGrabberPair>(slot, grabber, std::move(onStart), std::move(onEnd)))
        return nullptr;
    return *slot;
}

template <class T> bool JsonParser::AddValuePair(TPairBase* parent, const char* key, T& target)
{
    TPairBase** slot = Slot(parent, key);
    return slot && Place<TValuePair<T>>(slot, target);
}

template <class C> bool JsonParser::AddValueArrayPair(TPairBase* parent, const char* key, C& target)
{
    TPairBase** slot = Slot(parent, key);
    return slot && Place<TValueArrayPair<C>>(slot, target);
}

template <class T>
bool JsonParser::AddValuePairContextCallback(TPairBase* parent, const char* key, TContextCallback callback)
{
    TParentPair* owner = nullptr;
    TPairBase** slot = Slot(parent, key, &owner);
    return slot && Place<TValuePairContextCallback<T>>(slot, owner, std::move(callback));
}

template bool JsonParser::AddValuePair<int>(TPairBase*, const char*, int&);
template bool JsonParser::AddValuePair<unsigned int>(TPairBase*, const char*, unsigned int&);
template bool JsonParser::AddValuePair<float>(TPairBase*, const char*, float&);
template bool JsonParser::AddValuePair<double>(TPairBase*, const char*, double&);
template bool JsonParser::AddValuePair<StringA>(TPairBase*, const char*, StringA&);
template bool JsonParser::AddValuePair<StringW>(TPairBase*, const char*, StringW&);
template bool JsonParser::AddValueArrayPair<deque<StringA>>(TPairBase*, const char*, deque<StringA>&);
template bool JsonParser::AddValueArrayPair<jsonparser_detail::VD1>(TPairBase*, const char*, jsonparser_detail::VD1&);
template bool JsonParser::AddValueArrayPair<vector<long>>(TPairBase*, const char*, vector<long>&);
template bool JsonParser::AddValueArrayPair<jsonparser_detail::VD2>(TPairBase*, const char*, jsonparser_detail::VD2&);
template bool JsonParser::AddValueArrayPair<jsonparser_detail::VD3>(TPairBase*, const char*, jsonparser_detail::VD3&);
template bool JsonParser::AddValueArrayPair<jsonparser_detail::VD4>(TPairBase*, const char*, jsonparser_detail::VD4&);
template bool JsonParser::AddValuePairContextCallback<StringA>(TPairBase*, const char*, TContextCallback);

void JsonParser::ResetStack()
{
    // A failed document may have left pairs inside arrays or grabbed objects.
    for (TPairBase* entry : m_Stack)
        if (entry) {
            entry->EndArraySection();
            if (TGrabberPair* grabber = entry->GetGrabberPair())
                grabber->m_nDepth = 0;
        }
    m_Stack.clear();
    if (m_pRoot) {
        m_pRoot->EndArraySection();
        m_Stack.push_back(m_pRoot.get());
    }
}

bool JsonParser::Parse(const unsigned char* data, unsigned long length, bool final, StringA* error, bool rawNumbers)
{
    if (!m_pRoot)
        return false;
    const bool ok = m_Parser.Parse(data, length, final, error, rawNumbers);
    if (!ok || final)
        ResetStack();
    return ok;
}

bool JsonParser::Parse(Stream& stream, StringA* error, bool rawNumbers)
{
    if (!m_pRoot)
        return false;
    const bool ok = m_Parser.Parse(stream, error, rawNumbers);
    ResetStack();
    return ok;
}

// ---- Events ----

bool JsonParser::FindChild(TParentPair& parent, const char* text, unsigned long length, TPairBase*& child)
{
    TParentPair::TChildren& children = parent.m_Children;
    if (children.size() > kScannedChildren) {
        if (!m_KeyBuff.SetString(text, static_cast<uint32>(length)))
            return false;
        TParentPair::TChildren::iterator it = children.find(m_KeyBuff);
        if (it != children.end())
            child = it->second;
        return true;
    }
    // Keys compare as C texts (the registered ones hold no NUL), so the text counts up to its
    // first NUL, as a copy of it would. The children come in that order: the scan ends at the
    // first key that is not smaller.
    for (TParentPair::TChildren::iterator it = children.begin(); it != children.end(); ++it) {
        const unsigned char* key = reinterpret_cast<const unsigned char*>(it->first.GetString());
        unsigned long i = 0;
        unsigned char c;
        while ((c = i < length ? static_cast<unsigned char>(text[i]) : 0) == key[i] && c)
            ++i;
        if (key[i] >= c) {
            if (key[i] == c)
                child = it->second;
            break;
        }
    }
    return true;
}

bool JsonParser::MapKey(const char* text, unsigned long length)
{
    TPairBase* top = Top();
    TPairBase* child = nullptr;
    if (top) {
        if (TGrabberPair* grabber = top->GetGrabberPair()) {
            grabber->m_pGrabber->MapKey(text, length);
            return true;
        }
        TParentPair* parent = top->GetParentPair();
        if (!parent || !FindChild(*parent, text, length, child))
            return false;
    }
    m_Stack.push_back(child);
    if (m_Stack.is_alloc_failed()) {
        m_Stack.set_alloc_failed(false);
        return false;
    }
    if (child) {
        child->SetKey(text, static_cast<uint32>(length));
        if (TGrabberPair* grabber = child->GetGrabberPair())
            grabber->m_pGrabber->Begin();
    }
    return true;
}

bool JsonParser::StartMap()
{
    TPairBase* top = Top();
    if (!top)
        return true;
    if (TGrabberPair* grabber = top->GetGrabberPair()) {
        ++grabber->m_nDepth;
        grabber->m_pGrabber->StartMap();
        return true;
    }
    TParentPair* parent = top->GetParentPair();
    if (!parent)
        return false;
    if (!parent->m_OnStart)
        return true;
    // The callback may register its own key again: it runs on a copy.
    const TStartCallback onStart = parent->m_OnStart;
    return onStart(parent, *this);
}

bool JsonParser::EndMap()
{
    TPairBase* top = Top();
    if (!top) {
        Pop();
        return true;
    }
    TParentPair* parent = top->GetParentPair();
    if (!parent)
        return false;
    if (TGrabberPair* grabber = top->GetGrabberPair()) {
        if (grabber->m_nDepth > 0)
            --grabber->m_nDepth;
        if (grabber->m_nDepth > 0) {
            grabber->m_pGrabber->EndMap();
            return true;
        }
        grabber->m_pGrabber->End();
    }
    if (parent->m_OnEnd) {
        const TEndCallback onEnd = parent->m_OnEnd;
        onEnd();
    }
    if (!top->IsArraySection())
        Pop();
    return true;
}

bool JsonParser::StartArray()
{
    TPairBase* top = Top();
    if (!top) {
        if (m_Stack.empty() || !m_pSkip)
            return false;
        m_Stack.back() = m_pSkip;
        m_pSkip->BeginArraySection();
        return true;
    }
    if (TGrabberPair* grabber = top->GetGrabberPair()) {
        ++grabber->m_nDepth;
        grabber->m_pGrabber->StartArray();
        return true;
    }
    TPairBase* array = top->GetArray(m_Storage);
    if (array == top)
        array = nullptr;
    else if (!array && top->IsArraySection())
        array = m_pSkip; // also onto itself: each nested skipped array pops one entry
    if (array) {
        m_Stack.push_back(array);
        if (m_Stack.is_alloc_failed()) {
            m_Stack.set_alloc_failed(false);
            return false;
        }
    }
    Top()->BeginArraySection();
    return true;
}

bool JsonParser::EndArray()
{
    TPairBase* top = Top();
    if (!top)
        return false;
    if (TGrabberPair* grabber = top->GetGrabberPair()) {
        if (grabber->m_nDepth == 0)
            return false;
        grabber->m_pGrabber->EndArray();
        // An array that was the grabbed value itself ends the grab: the keys after it are the
        // parent's again.
        if (--grabber->m_nDepth == 0)
            Pop();
        return true;
    }
    if (!top->IsArraySection())
        return false;
    top->EndArraySection();
    Pop();
    return true;
}

template <class V> bool JsonParser::Value(const V& value)
{
    TPairBase* top = Top();
    if (!top) {
        Pop();
        return true;
    }
    if (top == m_pSkip)
        return true;
    if (TGrabberPair* grabber = top->GetGrabberPair()) {
        grabber->m_pGrabber->Value(Variant(value));
        // A scalar grabbed value is all there is of it.
        if (grabber->m_nDepth == 0)
            Pop();
        return true;
    }
    TValuePairBase* pair = top->GetValuePair();
    if (!pair || !pair->Convert(value))
        return false;
    if (!top->IsArraySection())
        Pop();
    return true;
}

bool JsonParser::TextValue(const char* text, unsigned long length)
{
    // Unregistered values are the common case: they are not copied.
    TPairBase* top = Top();
    if (!top || top == m_pSkip)
        return Value(false);
    if (!top->GetGrabberPair()) {
        // As Value with the text's copy, which only targets other than texts need.
        TValuePairBase* pair = top->GetValuePair();
        if (!pair || !pair->ConvertText(text, length, m_KeyBuff))
            return false;
        if (!top->IsArraySection())
            Pop();
        return true;
    }
    return m_KeyBuff.SetString(text, static_cast<uint32>(length)) && Value(m_KeyBuff);
}

bool JsonParser::BoolVal(bool value) { return Value(value); }
bool JsonParser::IntVal(long value) { return Value(value); }
bool JsonParser::DoubleVal(double value) { return Value(value); }
bool JsonParser::StringVal(const char* text, unsigned long length) { return TextValue(text, length); }
bool JsonParser::NumberVal(const char* text, unsigned long length) { return TextValue(text, length); }

bool JsonParser::NullVal()
{
    TPairBase* top = Top();
    if (top && top->IsArraySection())
        return true;
    if (top) {
        if (TGrabberPair* grabber = top->GetGrabberPair()) {
            grabber->m_pGrabber->Null();
            if (grabber->m_nDepth > 0)
                return true;
        }
    }
    Pop();
    return true;
}

} // namespace pz
