/*
 * Engine objects are filled through the API interfaces: a list's Append takes an interface
 * reference, builds its own object and lets that object's Assign read the source. An alert holds
 * three lists of translations, so copying a list of alerts goes down to the texts. Getters hand
 * out references and raw pointers into these objects, so callers must not keep them beyond the
 * owner.
 */
#pragma once
// The engine's public-transport value objects: translated alert texts, service alerts and ticket
// offers, and the owning list that the route, segment and instruction objects keep them in.
#include <API/PTInformation.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Platform/Alloc/MemMgr.h>

#include <memory>
#include <vector>

namespace qorImpl {

// Owns its items; copies are deep. Index getters answer null outside 0..count-1.
template <class I, class Impl> class CPTItemList {
public:
    CPTItemList() = default;
    // Needed because the unique_ptr items rule out a default copy. Declaring it also means there
    // is no implicit move, so std::move on a list still makes a deep copy.
    CPTItemList(const CPTItemList& other) { Assign(other); }
    CPTItemList& operator=(const CPTItemList& other)
    {
        Assign(other);
        return *this;
    }

    int GetCount() const { return static_cast<int>(m_items.size()); }
    const Impl* GetItem(int index) const
    {
        // The index is checked while still signed, before the cast: with two items, 0 and 1 yield
        // pointers, -1 and 2 yield null. A pointer survives later appends, which move only the
        // owning handles, but not Clear or Assign.
        return ListIndexInside(index, m_items.size()) ? m_items[static_cast<size_t>(index)].get() : nullptr;
    }
    // Appends a copy of item.
    void Append(const I& item)
    {
        // The copy is complete before the vector grows, so item may be an element of this very
        // list.
        std::unique_ptr<Impl> copy(new Impl());
        copy->Assign(item);
        m_items.push_back(std::move(copy));
    }
    // Takes ownership without copying. The item must not be null, since Assign dereferences each
    // entry.
    void Append(std::unique_ptr<Impl> item) { m_items.push_back(std::move(item)); }
    void Clear() { m_items.clear(); }
    // Releases the old items and copies the other's.
    void Assign(const CPTItemList& other)
    {
        // Without this test, self-assignment would clear the source before copying it.
        if (&other == this)
            return;
        Clear();
        for (const std::unique_ptr<Impl>& item : other.m_items)
            Append(*item);
    }

private:
    std::vector<std::unique_ptr<Impl>> m_items;
};

class CPTTranslation : public qor::IPTTranslation, public pzAlloc {
public:
    int Assign(const qor::IPTTranslation& other) override;
    const qor::IString& GetText() const override { return m_text; }
    const qor::IString& GetLanguage() const override { return m_language; }

    void SetValues(const CString& text, const CString& language);
    void GetValues(CString& text, CString& language) const;

private:
    CString m_text;
    CString m_language;
};

using CPTTranslationList = CPTItemList<qor::IPTTranslation, CPTTranslation>;

// The three lists are independent, each with its own count: with two headers and one URL, index 1
// gives a header but a null URL.
class CPTAlert : public qor::IPTAlert, public pzAlloc {
public:
    int Assign(const qor::IPTAlert& other) override;
    int GetCountUrlTranslations() const override { return m_urls.GetCount(); }
    int GetCountHeaderTextTranslations() const override { return m_headers.GetCount(); }
    int GetCountDescriptionTextTranslations() const override { return m_descriptions.GetCount(); }
    const qor::IPTTranslation* GetUrlTranslation(int index) const override { return m_urls.GetItem(index); }
    const qor::IPTTranslation* GetHeaderTextTranslation(int index) const override { return m_headers.GetItem(index); }
    const qor::IPTTranslation* GetDescriptionTextTranslation(int index) const override
    {
        return m_descriptions.GetItem(index);
    }

    void AppendUrlTranslation(const qor::IPTTranslation& item) { m_urls.Append(item); }
    void AppendHeaderTextTranslation(const qor::IPTTranslation& item) { m_headers.Append(item); }
    void AppendDescriptionTextTranslation(const qor::IPTTranslation& item) { m_descriptions.Append(item); }
    void GetValues(CPTTranslationList& urls, CPTTranslationList& headers, CPTTranslationList& descriptions) const;

private:
    CPTTranslationList m_urls;
    CPTTranslationList m_headers;
    CPTTranslationList m_descriptions;
};

using CPTAlertList = CPTItemList<qor::IPTAlert, CPTAlert>;

class CPTBuyTicketInformation : public qor::IPTBuyTicketInformation, public pzAlloc {
public:
    int Assign(const qor::IPTBuyTicketInformation& other) override;
    const qor::IString& GetBuyTicketURL() const override { return m_url; }
    // Refers to the member itself, so later changes to this object show through it.
    const qor::IList<int>& GetSolutionPartIndexes() const override { return m_indexes; }

    void SetValues(const CString& url, const CListImpl<int, int>& indexes);
    void GetValues(CString& url, CListImpl<int, int>& indexes) const;

private:
    CString m_url;
    CListImpl<int, int> m_indexes;
};

using CPTBuyTicketInformationList = CPTItemList<qor::IPTBuyTicketInformation, CPTBuyTicketInformation>;

} // namespace qorImpl
