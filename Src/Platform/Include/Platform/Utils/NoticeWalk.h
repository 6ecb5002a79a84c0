#pragma once
// The walks of a notice over a live observer list, by index, that an observer's call may change:
// the list's owner reports each erased index, and every walk under way moves its place with the
// entries, so that no observer still registered is skipped or heard twice. An observer registered
// (appended) during a walk is heard by it. Walks may nest (a call that causes another notice).
// Allocates nothing; one thread, as the list itself.
#include <cstddef>

namespace pz {

class NoticeWalks {
public:
    NoticeWalks() = default;
    NoticeWalks(const NoticeWalks&) = delete;
    NoticeWalks& operator=(const NoticeWalks&) = delete;

    // call(list[i]) for each entry in order, the list read again at each step.
    template <class List, class F> void Walk(const List& list, F call)
    {
        TWalk walk{0, m_pInnermost};
        m_pInnermost = &walk;
        while (walk.next < list.size()) {
            // Moved on before the call: an entry erased at or before the call's own place then
            // pulls the place back by one, onto the entry that took its index.
            const auto entry = list[walk.next++];
            call(entry);
        }
        m_pInnermost = walk.outer;
    }

    // The owner erased the entry at index from the list.
    void Erased(std::size_t index)
    {
        for (TWalk* walk = m_pInnermost; walk; walk = walk->outer)
            if (index < walk->next)
                --walk->next;
    }

    // The owner emptied the list.
    void Cleared()
    {
        for (TWalk* walk = m_pInnermost; walk; walk = walk->outer)
            walk->next = 0;
    }

private:
    struct TWalk {
        std::size_t next;
        TWalk* outer;
    };
    TWalk* m_pInnermost = nullptr;
};

} // namespace pz
