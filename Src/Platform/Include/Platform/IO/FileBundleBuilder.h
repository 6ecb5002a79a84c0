#pragma once
// Writers of file bundles (layout in FileBundle.h). FileBundleBuilder collects files by member
// name and writes the whole bundle in one call, sorted by name hash, and can check a written
// bundle against its sources. FileBundleBuilder_v2 streams one: declare the count, add the
// contents in order, finalise. Both leave the 64-byte owner area zero for the owner to fill.
#include <Platform/IO/BinFile.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {

class FileBundleBuilder {
public:
    struct TFileEntry {
        StringW m_path;
        StringA m_name;
    };

    FileBundleBuilder();
    ~FileBundleBuilder();
    FileBundleBuilder(const FileBundleBuilder&) = delete;
    FileBundleBuilder& operator=(const FileBundleBuilder&) = delete;

    // Registers the file at path as member name; nothing is opened yet. The same name again
    // replaces the earlier file. False without memory, or for a different name whose hash is
    // taken already (the reader could not tell the two apart by hash).
    bool AddFile(const wchar* path, const wchar* name);
    // Writes the bundle; false when a source cannot be copied or the bundle file cannot be
    // written completely (full disk). A bundle stopped early stays on disk as far as it got.
    bool CreateBundle(const wchar* path);
    // Reopens the bundle with the reader and compares every member with its source file.
    bool TestBundle(const wchar* path);

private:
    map<uint32, TFileEntry>* m_pFiles;
};

class FileBundleBuilder_v2 {
public:
    FileBundleBuilder_v2();
    ~FileBundleBuilder_v2();
    FileBundleBuilder_v2(const FileBundleBuilder_v2&) = delete;
    FileBundleBuilder_v2& operator=(const FileBundleBuilder_v2&) = delete;

    // Creates the bundle file for count members (1 to 65,535) and writes its head.
    bool CreateBundle(const wchar* path, uint32 count);
    // Appends content, from its start to its end, as the next member. Lookups by name work when
    // the contents come in ascending order of their name hashes. False beyond the declared count;
    // a failed call leaves the next one the same table entry.
    bool AddContent(Stream& content, const wchar* name);
    // Writes the data end offset and closes the file; false when fewer contents than declared
    // were added or the file could not be written.
    bool Finalize();

private:
    shared_ptr<BinFile> m_file;
    int64 m_nEndFieldPos;
    int64 m_nTocPos;
    int64 m_nDataPos;
    // Where the table ends (the first record position): no entry may be written there.
    int64 m_nTocEnd;
};

} // namespace pz
