#pragma once
// The file access layer: stdio-named free functions of namespace pz over Qt's QFile. A QFile*
// plays the part of the C library's stream pointer, so plain paths, Qt resource paths (":/...")
// and resource URLs ("qrc:/...") all open through one call. Every function accepts a null handle
// and answers its failure value. The names live in pz only: a ::fopen still reaches the C library.
//
// The C library's functions of the same names that take a FILE* (or a descriptor) are brought in
// beside them, so unqualified calls inside pz resolve by the handle's type.
#include <Platform/Types.h>
#include <cstdio>
#include <unistd.h>

class QFile;

namespace pz {

using ::clearerr;
using ::fclose;
using ::feof;
using ::ferror;
using ::fflush;
using ::fileno;
using ::fread;
using ::fseek;
using ::ftell;
using ::ftruncate;
using ::fwrite;
using ::lseek64;
using ::setvbuf;

// Opens path. Only the first two characters of mode count ("b" and the like are ignored):
//   "r+" read-write when the file exists, else read-only (so a missing file fails and nothing is
//   created); "r" read-only; "w+" read-write, truncating; "w" write-only (Qt truncates);
//   "a" append; anything else read-only.
// When the open fails and the path begins with "qrc:/" (case-sensitive), "qrc:" and all the '/'
// after it become ":/" and the open is tried once more. Null on failure; close with fclose.
QFile* fopen(const char16_t* path, const char16_t* mode);
// UTF-8 path and mode, converted into fixed strings of 4096 and 4 units (a longer path is cut to
// 4095 units); a null argument counts as empty.
QFile* fopen(const char* path, const char* mode);
// Does nothing: the handle keeps Qt's own buffering. Returns 0.
int setvbuf(QFile* file, char* buffer, int kind, unsigned long size);
// Destroys the handle, which writes pending data and closes the file. Always 0.
int fclose(QFile* file);
// 0, or -1 when the flush fails or the handle is null.
int fflush(QFile* file);
// Moves to offset from the start (whence 0), the position (1) or the end (2). The new position,
// or -1 for a null handle, another whence or a refused seek.
long lseek64(QFile* file, long offset, int whence);
// The same move; 0 on success, -1 otherwise.
int fseek(QFile* file, long offset, int whence);
// The position, or -1 for a null handle.
long ftell(QFile* file);
// The handle stands for its own descriptor.
QFile* fileno(QFile* file);
// Resizes the file; 0, or -1 when that fails or the handle is null.
int _chsize_s(QFile* file, long size);
int ftruncate(QFile* file, long size);
// Reads / writes size * count bytes. Returns the number of BYTES moved (not of items); 0 for a
// null handle or a device error.
unsigned long fread(void* dst, unsigned long size, unsigned long count, QFile* file);
unsigned long fwrite(const void* src, unsigned long size, unsigned long count, QFile* file);
// At the end; true for a null handle.
bool feof(QFile* file);
// Errors are not kept: always 0, and clearerr does nothing.
int ferror(QFile* file);
void clearerr(QFile* file);
// Exclusive advisory lock on the whole file, never waiting (flock LOCK_EX | LOCK_NB): false at
// once when another open file holds it. The second argument is not used.
bool fflock(QFile* file, long);
// Releases the lock (flock LOCK_UN); true on success.
bool ffunlock(QFile* file, long);

// QFile::open calls made by fopen since the process started (the first attempt and each
// resource-URL retry count one each); for diagnostics.
uint64 _FileOpenAttempts();

// A genuine C library stream over an open QFile, for code that needs a FILE*. The stream works on
// a duplicate of the file's descriptor: closing it leaves the QFile open, and destroying the QFile
// leaves the stream usable until it is closed. The file stream's nested TSysHandler is this class.
class FileSysHandler {
public:
    FileSysHandler() = default;
    FileSysHandler(const FileSysHandler&) = delete;
    FileSysHandler& operator=(const FileSysHandler&) = delete;
    // Closes the held stream.
    ~FileSysHandler() { Close(); }

    // The held stream, made on first use: the descriptor is duplicated and opened in the C library
    // mode of the file stream's open mode (3 "w"; 4 and 7 "r+"; 5 and 8 "w+"; 6 "a"; others "r"),
    // then positioned at the file's current position. Null when it cannot be made.
    FILE* GetHandler(QFile* file, int openMode) const;
    // Closes the held stream with the C library's fclose (the QFile stays open) and forgets it.
    void Close();

private:
    mutable FILE* m_pFile = nullptr;
};

} // namespace pz
