#pragma once
// The values of an API list of A as a QVariantList of gadgets G, rebuilt from scratch at every
// reset, for an owner's QML property. G needs a constructor from an A value; its entries carry the
// metatype named with G's full class name, registered on first use when nothing registered it.
#include <API/List.h>

#include <QMetaType>
#include <QVariant>
#include <QVariantList>

#include <new>

namespace Qorvane {

template <class G, class A> class QGadgetList {
public:
    void reset(const qor::List<A>& list)
    {
        m_list.clear();
        const auto* source = list.getConst();
        if (!source)
            return;
        const int type = metaType();
        const auto& elements = source->ToStd();
        m_list.reserve(int(elements.size()));
        for (const auto& element : elements) {
            const G value(element);
            m_list.append(QVariant(type, &value));
        }
    }

    const QVariantList& list() const { return m_list; }

    // The metatype of G, under its full class name ("Qorvane::Route"); one Q_DECLARE_METATYPE
    // declared under the same name is found rather than registered twice.
    static int metaType()
    {
        static const int type = [] {
            const char* name = G::staticMetaObject.className();
            const int known = QMetaType::type(name);
            if (known != QMetaType::UnknownType)
                return known;
            return QMetaType::registerNormalizedType(
                name, &destruct, &construct, int(sizeof(G)),
                QMetaType::TypeFlags(QMetaType::NeedsConstruction | QMetaType::NeedsDestruction | QMetaType::IsGadget),
                &G::staticMetaObject);
        }();
        return type;
    }

private:
    static void destruct(void* value) { static_cast<G*>(value)->~G(); }
    static void* construct(void* where, const void* copy)
    {
        return copy ? new (where) G(*static_cast<const G*>(copy)) : new (where) G();
    }

    QVariantList m_list;
};

} // namespace Qorvane
