#pragma once
// pz::Library: one shared library of the system, loaded at run time. A process-wide registry of
// weak references makes every request for the same name share one loaded object while it lives;
// the registry never keeps a library loaded by itself.
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Utils/System.h>

namespace pz {

class Library : public pzAlloc {
    struct PToken {};

public:
    // The loaded library of that exact name (the loader's own search rules apply), shared with
    // every other holder; empty when it cannot be loaded (logged at info level with the loader's
    // reason) or while the object of that name is being destroyed.
    static shared_ptr<Library> Produce(const wchar* name);

    // Only Produce makes libraries; the token keeps the constructor out of other hands while
    // letting make_shared put the object and its counts in one block.
    Library(PToken, const wchar* name, void* handle);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const StringW& GetName() const { return m_Name; }
    // The dynamic loader's handle.
    void* GetHandle() const { return m_pHandle; }
    // The address of symbol in this library, null when it has none.
    void* FindSymbol(const char* symbol) const;

private:
    StringW m_Name;
    void* m_pHandle;
};

} // namespace pz

namespace pz {

class System::PLibraryProc : public pzAlloc {
public:
    PLibraryProc(void* entry, shared_ptr<Library> library) : m_pLibrary(library), m_pEntry(entry) {}
    // Null when the symbol was not found: callers test it.
    void* GetEntry() const { return m_pEntry; }
    const shared_ptr<Library>& GetLibrary() const { return m_pLibrary; }

    shared_ptr<Library> m_pLibrary;
    void* m_pEntry;
};

} // namespace pz
