#pragma once
// A map style in memory: a tree of style containers. Each container keeps typed values under
// integer component ids (one map per kind, so one id may carry a value of each kind) and child
// containers under integer keys. A zoom-dependent value is a stops container: its children are the
// stops keyed by zoom level, and the four Compute...FromStops operations turn it into the value of
// one zoom level.
//
// Filled on one thread (the style loader), then only read, possibly by several threads at once;
// no internal locking. Readers get raw pointers that stay valid while the tree is not replaced.
#include <Platform/IO/MemStream.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

namespace pz {
class StructDecoder;
}
class CStylesDecoders;

class IStyleContainer {
public:
    // Component ids are the style format's; only those the containers themselves rely on are named.
    enum eStyleComponentId : int {
        eComponentIdentifier = 1, // a child's key in its parent (a stop's zoom level, a layer's id)
        eComponentEasingType = 57, // the easing curve of a stops container
    };
    // Container types are the style format's; a nested container's type is its component id.
    enum eContainerTypeEnum : int { eContainerRoot = 0 };
    // How a component travels in the struct codec and which map it lands in.
    enum eStyleComponentDataType : int {
        eDataUInt32 = 0,
        eDataString = 1,
        eDataDouble = 2,
        eDataBool = 3,
        eDataContainers = 4,
        eDataStringArray = 5,
        eDataBinary = 6,
        eDataUInt64 = 7,
    };
    // A uint32 component that was declared for a container but never given a value.
    static constexpr unsigned int kUnsetValue = 0xFFFFFFFE;

    using TChildren = pz::map<long, pz::shared_ptr<IStyleContainer>>;

    IStyleContainer() = default;
    // A deep copy: values copied, every child copied into a new container (none is shared).
    IStyleContainer(const IStyleContainer& other);
    IStyleContainer& operator=(const IStyleContainer&) = delete;
    ~IStyleContainer() = default;

    // The child under id, null when there is none.
    IStyleContainer* GetStyleAtId(long id) const;
    // True with out set when a value is stored; the unset marker gives false with out = 0; no
    // entry gives false with out untouched. The id is taken as an unsigned 32-bit number.
    bool GetUInt32Value(long id, unsigned int& out) const;
    // The others: true with out set to (a copy of) the value; false with out untouched when absent.
    bool GetStringValue(long id, pz::StringW& out) const;
    // The stored string itself, null when absent: for readers that only look at it.
    const pz::StringW* FindStringValue(long id) const;
    bool GetDoubleValue(long id, double& out) const;
    bool GetBoolValue(long id, bool& out) const;
    bool GetUint64Value(long id, unsigned long& out) const;
    bool GetStringArray(long id, pz::vector<pz::StringW>& out) const;
    // out is emptied, then receives the stored bytes (and stands at its start); false with out
    // empty when the copy cannot be made.
    bool GetBinMemValue(long id, pz::BinMem& out) const;
    // The children in ascending key order.
    const TChildren& GetStyleContainers() const { return m_children; }
    // A copy of the order buffer; an allocation failure gives an empty copy with its flag set.
    pz::vector<int> GetOrderBuffer() const;
    // Appends one entry to the order buffer (a failed growth sets its flag and drops the value).
    void InsertInOrderBuffer(int value);

    // The value of the stops container at the integer zoom level: the stops' values under id,
    // eased between the two stops around zoom with the container's easing type (component 57 when
    // present and non-zero, else defaultEasing). True when the stop that gives the base value
    // holds the value; no stops (or no container) gives false with out untouched.
    static bool ComputeDoubleValueFromStops(double& out, IStyleContainer* stops, int id, int zoom, int defaultEasing);
    // Stepped: the eased factor is truncated to an integer (wrapping 32-bit arithmetic).
    static bool ComputeUINT32ValueFromStops(unsigned int& out, IStyleContainer* stops, int id, int zoom,
                                            int defaultEasing);
    // The lower value while the factor is 0, else lower OR upper.
    static bool ComputeBOOLValueFromStops(bool& out, IStyleContainer* stops, int id, int zoom, int defaultEasing);
    // ARGB, each 8-bit channel eased in double and truncated.
    static bool ComputeColorUINT32ValueFromStops(unsigned int& out, IStyleContainer* stops, int id, int zoom,
                                                 int defaultEasing);

protected:
    // The entry of id, made with a default value when missing (kept as it is otherwise); null when
    // no node can be had.
    template <class V> static V* EntryOf(pz::map<long, V>& values, long id)
    {
        if (!values.has_header()) {
            values = pz::map<long, V>();
            if (!values.has_header())
                return nullptr;
        }
        auto pos = values.lower_bound(id);
        if (pos == values.end() || id < pos->first) {
            pos = values.insert(pos, typename pz::map<long, V>::value_type(id, V()));
            if (!pos._M_node)
                return nullptr;
        }
        return &pos->second;
    }
    template <class Kind>
    static bool ComputeFromStops(typename Kind::TValue& out, IStyleContainer* stops, int id, int zoom,
                                 int defaultEasing);

    // The maps start without their header node and get it with their first entry (EntryOf): most
    // containers of a style use two or three of the eight, and the headers were most of the heap
    // requests of a decoding run. Every read of a map without header is safe (it is empty); insert
    // only through EntryOf.
    pz::map<long, unsigned int> m_uint32Values{true};
    pz::map<long, pz::StringW> m_stringValues{true};
    pz::map<long, double> m_doubleValues{true};
    pz::map<long, pz::vector<pz::StringW>> m_stringArrayValues{true};
    pz::map<long, pz::BinMem> m_binaryValues{true};
    pz::map<long, bool> m_boolValues{true};
    pz::map<long, unsigned long> m_uint64Values{true};
    TChildren m_children{true};
    pz::vector<int> m_orderBuffer;
};

// The container the decoder fills: the writers, and a weak reference to itself that a shared
// pointer's make-shared constructor sets (a copy's is empty), through which the decoder hands out
// strong references to the container it is filling.
class CStyleContainer : public IStyleContainer, public pz::enable_shared_from_this<CStyleContainer> {
public:
    CStyleContainer() = default;
    // The base copied deeply; the weak self reference stays empty.
    CStyleContainer(const CStyleContainer& other) : IStyleContainer(other), pz::enable_shared_from_this<CStyleContainer>() {}

    // Each stores the value under id, creating the entry or overwriting it; an allocation failure
    // leaves the entry missing.
    void InsertKeyValue(long id, unsigned int value);
    void InsertKeyValue(long id, bool value);
    void InsertKeyValue(long id, const pz::StringW* value);
    void InsertKeyValue(long id, double value);
    void InsertKeyValue(long id, unsigned long value);
    // The stored stream is emptied and receives a copy of all bytes of value.
    void InsertKeyValue(long id, pz::BinMem* value);
    // One more reference to child; the child stored under id before loses one.
    void InsertKeyValue(long id, pz::shared_ptr<IStyleContainer>& child);

    // A top-level decoder of one struct of container type into target's children, owned by the
    // caller (who runs decode on the stream, then deletes it); null when it cannot be made. The
    // schema must outlive the decoder.
    static pz::StructDecoder* NewStructDecoder(eContainerTypeEnum type, CStylesDecoders* schema,
                                               pz::shared_ptr<CStyleContainer>& target);
    // Declares one component in this container and registers on decoder, under field, the field
    // decoder that fills it (nested containers: a nested struct filed into this container).
    void InsertKeyValueFromStructDecoder(pz::StructDecoder* decoder, int field, int componentId,
                                         eStyleComponentDataType kind, CStylesDecoders* schema);

private:
    friend struct TStyleGenericDecoder;

    // The entry of id made when missing, and its field decoder registered under field.
    template <class V> static void DeclareField(pz::StructDecoder& decoder, int field, pz::map<long, V>& values, long id);

    // Children stored so far (not copied): a decoding context that files into this container
    // sees by it whether another context filed here since its own last close.
    unsigned long m_childInserts = 0;
};
