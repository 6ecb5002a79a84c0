#pragma once
// pz::JsonParser: reads JSON straight into the caller's variables. The caller registers a tree of
// pairs mirroring the part of the document it wants (objects with start and end callbacks,
// scalars, arrays up to four deep, subtrees handed to a grabber, values passed to a callback);
// everything else is skipped whatever its shape. No tree of the document is built.
//
//   root ─┬─ "features" parent ── start callback registers, per object:
//         │                       ├─ "type" context callback ── registers "coordinates"
//         │                       └─ "properties" grabber
//         └─ "name" value → StringA&
//
// Pairs and their children maps live in the reader's block allocator and are reused in place when
// a key is registered again (as start callbacks do once per array element).
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/JSON/YajlParser.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/String.h>

namespace pz {

class Variant;

class JsonParser : public YajlParser::IYajlListener, public pzAlloc {
public:
    class TPairBase;
    class TParentPair;
    class TGrabberPair;
    class TSkipArray;
    class TValuePairBase;
    template <class T> class TConvertValuePair;
    template <class T> class TValuePair;
    template <class C> class TValueArrayPair;
    template <class T> class TValuePairContextCallback;

    using TStartCallback = function<bool, TPairBase*, JsonParser&>;
    using TEndCallback = function<void>;
    using TContextCallback = function<bool, TPairBase*, const char*, const StringA&>;

    // Receives a grabbed subtree event by event; Begin when its key is met, End in place of the
    // subtree's outermost EndMap. A grabbed value that is no object (a scalar, an array) gets no
    // End: its last event closes the grab. Results are ignored.
    class IGrabber {
    public:
        virtual bool Begin() = 0;
        virtual bool End() = 0;
        virtual bool Value(Variant value) = 0;
        virtual bool StartMap() = 0;
        virtual bool MapKey(const char* key, unsigned long length) = 0;
        virtual bool EndMap() = 0;
        virtual bool StartArray() = 0;
        virtual bool EndArray() = 0;
        // A JSON null, which Value never carries; nothing unless the grabber wants it.
        virtual bool Null() { return true; }

    protected:
        ~IGrabber() = default;
    };

    class TPairBase : public pzAlloc {
    public:
        virtual ~TPairBase() = default;
        virtual TParentPair* GetParentPair() { return nullptr; }
        virtual TValuePairBase* GetValuePair() { return nullptr; }
        // The pair that takes the elements of an array met on this pair: itself, a new inner
        // pair, or null (the array goes to this pair as to a scalar, or is skipped inside one).
        virtual TPairBase* GetArray(BlockAllocMgr::PAllocator& storage);
        virtual bool IsArraySection() const { return m_bArraySection; }
        virtual void BeginArraySection() { m_bArraySection = true; }
        virtual void EndArraySection() { m_bArraySection = false; }
        virtual void SetKey(const char* key, unsigned int length);
        virtual TGrabberPair* GetGrabberPair() { return nullptr; }

    protected:
        bool m_bArraySection = false;
    };

    class TParentPair : public TPairBase {
    public:
        using TChildren = map<StringA, TPairBase*, less<StringA>, allocator<_ptr_provider_curr_block>>;

        // Made with the reader's storage selected (the children's tree header comes from it).
        TParentPair(TStartCallback onStart, TEndCallback onEnd);
        // Destroys the children in place, in key order; their memory stays in the storage.
        ~TParentPair() override;
        TParentPair* GetParentPair() override { return this; }
        // Registered again: the children stay, the callbacks are replaced.
        void Rebind(TStartCallback onStart, TEndCallback onEnd);

        TChildren m_Children;
        TStartCallback m_OnStart;
        TEndCallback m_OnEnd;
    };

    class TGrabberPair : public TParentPair {
    public:
        TGrabberPair(IGrabber& grabber, TStartCallback onStart, TEndCallback onEnd);
        TGrabberPair* GetGrabberPair() override { return this; }
        void Rebind(IGrabber& grabber, TStartCallback onStart, TEndCallback onEnd);

        IGrabber* m_pGrabber;
        int32 m_nDepth = 0; // objects and arrays open inside the grabbed value
    };

    // Stands on the stack for arrays nobody registered.
    class TSkipArray : public TParentPair {
    public:
        TSkipArray() : TParentPair(TStartCallback(), TEndCallback()) {}
        bool IsArraySection() const override { return true; }
    };

    class TValuePairBase : public TPairBase {
    public:
        explicit TValuePairBase(void* target) : m_pTarget(target) {}
        TValuePairBase* GetValuePair() override { return this; }
        // The value of an event converted into the target; false fails the parse.
        virtual bool Convert(const StringA& text) = 0;
        virtual bool Convert(const bool& value) = 0;
        virtual bool Convert(const long& value) = 0;
        virtual bool Convert(const double& value) = 0;
        // A string event's text (length bytes, not terminated): as Convert of its copy, which
        // scratch may hold.
        virtual bool ConvertText(const char* text, unsigned long length, StringA& scratch) = 0;

        void* m_pTarget;
    };

    template <class T> class TConvertValuePair : public TValuePairBase {
    public:
        using TValuePairBase::TValuePairBase;
        bool Convert(const StringA& text) override;
        bool Convert(const bool& value) override;
        bool Convert(const long& value) override;
        bool Convert(const double& value) override;
        bool ConvertText(const char* text, unsigned long length, StringA& scratch) override;
        // Where the converted value goes; null when there is nowhere to put it.
        virtual T* GetVal() = 0;

    private:
        template <class V> bool Store(const V& value);
    };

    // int, unsigned int, float, double, StringA, StringW.
    template <class T> class TValuePair : public TConvertValuePair<T> {
    public:
        explicit TValuePair(T& target) : TConvertValuePair<T>(&target) {}
        T* GetVal() override { return static_cast<T*>(this->m_pTarget); }
        void Rebind(T& target)
        {
            this->m_pTarget = &target;
            this->m_bArraySection = false;
        }
    };

    // deque<StringA>, vector<double>, vector<long> and vector<double> nested two to four deep.
    template <class C> class TValueArrayPair : public TConvertValuePair<typename C::value_type> {
    public:
        using TElement = typename C::value_type;
        explicit TValueArrayPair(C& target) : TConvertValuePair<TElement>(&target) {}
        ~TValueArrayPair() override;
        // A fresh, ready pair on another container (the inner pair is kept for reuse).
        void Rebind(C& target)
        {
            this->m_pTarget = &target;
            m_bReady = true;
        }
        bool IsArraySection() const override { return true; }
        void EndArraySection() override { m_bReady = true; }
        TPairBase* GetArray(BlockAllocMgr::PAllocator& storage) override;
        // Appends a default element and returns it; null (the container's flag cleared) when the
        // container cannot grow.
        TElement* GetVal() override;
        C& Target() { return *static_cast<C*>(this->m_pTarget); }

        bool m_bReady = true;
        // The pair of the inner arrays (nested containers), made at the first inner array and
        // aimed at each new inner container in turn.
        TPairBase* m_pInner = nullptr;
    };

    // Passes a value's text, its key and the parent pair it was registered under to a callback.
    template <class T> class TValuePairContextCallback : public TConvertValuePair<T> {
    public:
        TValuePairContextCallback(TParentPair* parent, TContextCallback callback);
        void Rebind(TParentPair* parent, TContextCallback callback);
        void SetKey(const char* key, unsigned int length) override;
        bool Convert(const StringA& text) override;
        bool Convert(const bool& value) override;
        bool Convert(const long& value) override;
        bool Convert(const double& value) override;
        bool ConvertText(const char* text, unsigned long length, StringA& scratch) override;
        T* GetVal() override { return &m_Value; }

        TParentPair* m_pParent;
        TContextCallback m_Callback;
        StringA m_Key;
        StringA m_Value;

    private:
        bool Notify(bool converted);
    };

    // Either callback may be empty; the root pair carries them.
    JsonParser(TStartCallback onStart = TStartCallback(), TEndCallback onEnd = TEndCallback());
    ~JsonParser() override;
    JsonParser(const JsonParser&) = delete;
    JsonParser& operator=(const JsonParser&) = delete;

    // Registration: a null parent is the root; a parent that is not a parent pair fails the call.
    // A key registered again keeps its pair object (and a parent its children).
    TParentPair* AddParentPair(TPairBase* parent, const char* key, TStartCallback onStart = TStartCallback(),
                               TEndCallback onEnd = TEndCallback());
    TPairBase* AddParentGrabberPair(TPairBase* parent, const char* key, IGrabber& grabber,
                                    TStartCallback onStart = TStartCallback(), TEndCallback onEnd = TEndCallback());
    template <class T> bool AddValuePair(TPairBase* parent, const char* key, T& target);
    template <class C> bool AddValueArrayPair(TPairBase* parent, const char* key, C& target);
    template <class T> bool AddValuePairContextCallback(TPairBase* parent, const char* key, TContextCallback callback);

    // As the event parser's, with this reader as its listener. Registrations stay for the next
    // document.
    bool Parse(const unsigned char* data, unsigned long length, bool final, StringA* error = nullptr,
               bool rawNumbers = false);
    bool Parse(Stream& stream, StringA* error = nullptr, bool rawNumbers = false);
    void UseComments(bool allow) { m_Parser.UseComments(allow); }
    // The event parser, for its consumed count during callbacks.
    YajlParser& GetParser() { return m_Parser; }
    const YajlParser& GetParser() const { return m_Parser; }

    // Where the pairs live (its totals show what registrations cost).
    const BlockAllocMgr::PAllocator& GetPairStorage() const { return m_Storage; }

    // Drops every pair and frees the storage; the reader then only accepts destruction.
    void Reset();

    // The events (listener of the event parser).
    bool NullVal() override;
    bool BoolVal(bool value) override;
    bool IntVal(long value) override;
    bool DoubleVal(double value) override;
    bool NumberVal(const char* text, unsigned long length) override;
    bool StringVal(const char* text, unsigned long length) override;
    bool StartMap() override;
    bool MapKey(const char* text, unsigned long length) override;
    bool EndMap() override;
    bool StartArray() override;
    bool EndArray() override;

private:
    // Finds or makes the key's entry under parent; null when there is no parent pair or no memory.
    TPairBase** Slot(TPairBase* parent, const char* key, TParentPair** owner = nullptr);
    template <class P, class... Args> P* Make(Args&&... args);
    // Puts a pair of kind P into the slot: the existing one rebound when it is of that kind, else
    // a spare of that kind or a new one. A value-like pair it replaces becomes a spare, so keys
    // whose kind changes from element to element (a geometry's coordinates) allocate nothing
    // after each kind's first use; a parent pair it replaces is destroyed in place.
    template <class P, class... Args> bool Place(TPairBase** slot, Args&&... args);
    // The child pair of parent under the key text (null when none); false when the key cannot be
    // held for the lookup. Small sets of children are scanned in place of copying the key.
    bool FindChild(TParentPair& parent, const char* text, unsigned long length, TPairBase*& child);
    static constexpr size_t kScannedChildren = 16;
    TPairBase* Top() const { return m_Stack.empty() ? nullptr : m_Stack.back(); }
    void Pop()
    {
        if (!m_Stack.empty())
            m_Stack.pop_back();
    }
    void ResetStack();
    template <class V> bool Value(const V& value);
    bool TextValue(const char* text, unsigned long length);

    BlockAllocMgr::PAllocator m_Storage;
    shared_ptr<TParentPair> m_pRoot;
    vector<TPairBase*> m_Stack;
    TSkipArray* m_pSkip = nullptr;
    vector<TPairBase*> m_Spares;
    StringA m_KeyBuff;
    YajlParser m_Parser;
    // The key of a registration, apart from the key buffer that an event may be using.
    StringA m_RegKey;
};

} // namespace pz
