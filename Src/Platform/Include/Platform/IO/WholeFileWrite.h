#pragma once
// pz::WriteWholeFile: replaces a file's whole content so that a crash or a failed write at any
// point leaves either the old content or the new one, never a cut or empty file. The bytes go to
// a temporary file beside it, which is synced and then renamed over the file in one step.
#include <Platform/Types.h>

#include <cstddef>

namespace pz {

class StringW;

// The step a replacement stopped at; eWholeFileWritten when the file holds the new bytes.
enum EWholeFileWrite : int32 {
    eWholeFileWritten = 0,
    eWholeFileOpenFailed = 1,  // the temporary could not be created; nothing changed
    eWholeFileWriteFailed = 2, // the bytes did not all reach the disk; the temporary is deleted
    eWholeFileMoveFailed = 3,  // the temporary is whole but could not replace the file; a named one stays
};

// Writes size bytes to temp (created or truncated), then moves temp over path. The temporary is
// sized before the bytes go in, so that one cut off by a crash shows NULs where its end was to be.
// Two writers must not share temp at the same time.
EWholeFileWrite WriteWholeFile(const char16_t* path, const char16_t* temp, const void* data, size_t size);
// The same through a temporary beside path named for this call alone (path + ".<pid>-<n>.tmp"), so
// that writers of one file on several threads or processes never share one; only a process that
// dies before the move leaves it behind.
EWholeFileWrite WriteWholeFile(const char16_t* path, const void* data, size_t size);

} // namespace pz
