// Route descriptions of any shape from bytes: the shape checks and the index resolution run on
// every shape; every shape the check accepts is walked by every iterator kind, forwards and
// backwards under each bound, with finds, indices and distances that must agree with each other.
#include "support/DescriptionShapeBytes.h"
#include "support/FuzzPlatform.h"

#include <Routing/Module/RouteIterator.h>

#include <cstdlib>

namespace {

using B = IRDIteratorBase;

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

IRTIndex IndexFrom(const uint8_t* data, size_t size, size_t at)
{
    IRTIndex index;
    const uint8_t flags = size ? data[at % size] : 0;
    if (flags & 1)
        index.SetSegment(size ? data[(at + 1) % size] % 5 : 0);
    if (flags & 2)
        index.SetRouteElement(size ? data[(at + 2) % size] % 5 : 0);
    if (flags & 4)
        index.SetRouteLink(size ? data[(at + 3) % size] % 5 : 0);
    return index;
}

void Walk(const CRouteDescription& d, const uint8_t* data, size_t size)
{
    const uint32 links = d.GetRouteLinksCount();
    uint64 elements = 0;
    for (const pz::shared_ptr<IRDSegment>& s : d.GetSegments())
        elements += s->GetRouteElements().size();

    // Whole route, forwards and backwards, with each link found again from its index.
    uint32 n = 0;
    for (IRDIterRL it = d.beginRL(B::EIBRoute); it != d.endRL(B::EIBRoute); ++it, ++n) {
        Expect(n < links);
        Expect(&*it == &d.GetRouteLink(it.ToIndex()));
        Expect(d.findRL(it.ToIndex(), B::EIBRoute) == it);
        Expect(uint32(it - d.beginRL(B::EIBRoute)) == n);
        (void)it.AtFront(B::EIBSegment), (void)it.AtBack(B::EIBRouteElement);
        IRDRevIterRL rev(it);
        Expect(&*rev == &*it && rev.base() == it);
    }
    Expect(n == links && d.endRL(B::EIBRoute) - d.beginRL(B::EIBRoute) == links);
    n = 0;
    for (IRDRevIterRL it = d.rbeginRL(B::EIBRoute); it != d.rendRL(B::EIBRoute); ++it, ++n) {
        Expect(n < links);
        (void)it->GetUUID(), (void)it.ToIndex(), (void)it.AtFront(B::EIBRoute);
    }
    Expect(n == links);
    // Segment by segment and element by element: the pieces add up to the whole.
    uint32 bySegment = 0, byElement = 0;
    for (IRDIterRL it = d.beginRL(B::EIBRoute); it != d.endRL(B::EIBRoute); ++it) {
        if (it.AtFront(B::EIBSegment))
            for (IRDIterRL s = d.findRL(it.ToIndex(), B::EIBSegment); s != d.endRL(B::EIBSegment); ++s)
                Expect(++bySegment <= links);
        if (it.AtFront(B::EIBRouteElement))
            for (IRDIterRL e = d.findRL(it.ToIndex(), B::EIBRouteElement); e != d.endRL(B::EIBRouteElement); ++e)
                Expect(++byElement <= links);
    }
    Expect(bySegment == links && byElement == links);
    // Route elements, departures included.
    uint64 m = 0;
    for (IRDIterRE it = d.beginRE(B::EIBRoute); it != d.endRE(B::EIBRoute); ++it, ++m) {
        Expect(m < elements);
        Expect(&*it == &d.GetRouteElement(it.ToIndex()));
        Expect(d.findRE(it.ToIndex(), B::EIBRoute) == it);
        (void)it.AtBack(B::EIBSegment);
    }
    Expect(m == elements && d.endRE(B::EIBRoute) - d.beginRE(B::EIBRoute) == elements);
    m = 0;
    for (IRDRevIterRE it = d.rbeginRE(B::EIBRoute); it != d.rendRE(B::EIBRoute); ++it, ++m) {
        Expect(m < elements);
        (void)&*it, (void)it.ToIndex();
    }
    Expect(m == elements);
    m = 0;
    for (IRDRevIterRE it = d.rbeginRE(B::EIBSegment); it != d.rendRE(B::EIBSegment); ++it)
        Expect(++m <= elements);
    // Finds of indices from the bytes, then steps, comparisons and questions the bytes choose,
    // those outside what callers may ask included: none may leave the description's sequences.
    for (size_t at = 0; at < size && at < 64; at += 4) {
        const IRTIndex index = IndexFrom(data, size, at);
        const B::EIteratorBound bound = B::EIteratorBound(data[at] % 3);
        IRDIterRL l = d.findRL(index, bound);
        IRDIterRE e = d.findRE(index, bound);
        IRDRevIterRL rl(l);
        IRDRevIterRE re(e);
        for (size_t k = at; k < size && k < at + 16; ++k) {
            const B::EIteratorBound other = B::EIteratorBound((data[k] >> 3) % 3);
            IRDIteratorBase& it = (data[k] >> 5) == 0 ? static_cast<IRDIteratorBase&>(l)
                                  : (data[k] >> 5) == 1 ? static_cast<IRDIteratorBase&>(e)
                                  : (data[k] >> 5) == 2 ? static_cast<IRDIteratorBase&>(rl)
                                                        : static_cast<IRDIteratorBase&>(re);
            switch (data[k] & 7) {
            case 0: ++it; break;
            case 1: --it; break;
            case 2: (void)it.ToIndex(); break;
            case 3: (void)it.AtFront(other), (void)it.AtBack(other); break;
            case 4: (void)(it - d.beginRL(B::EIBRoute)), (void)(it - d.beginRE(B::EIBRoute)); break;
            case 5: (void)(it == d.endRL(other)), (void)(it < d.beginRE(other)); break;
            case 6: (void)(it != d.rbeginRL(other)), (void)(it >= d.rendRE(other)); break;
            default: (void)d.GetRouteLink(it.ToIndex()).GetUUID(); break;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    CRouteDescription d;
    qorfuzz::DescriptionFromBytes(d, data, size);
    pz::vector<pz::StringA> broken;
    const bool walkable = d.CheckShape(&broken);
    Expect(walkable == broken.empty());
    (void)d.CheckDraftShape();
    for (size_t at = 0; at < size && at < 64; at += 4) {
        const IRTIndex index = IndexFrom(data, size, at);
        (void)d.GetRouteElement(index).GetElementType();
        (void)d.GetRouteLink(index).GetUUID();
    }
    if (walkable)
        Walk(d, data, size);
    return 0;
}
