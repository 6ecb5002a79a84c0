#pragma once
// Starting and stopping SQLite inside the platform, and SQLite's folder for temporary files.
// The tracked memory methods are installed when the library is loaded (SQLMemAllocTracker.h).
#include <Platform/Types.h>

namespace pz {

// Sets the tracker's pool mode (kept off when SQLite refused the tracker, or when blocks are out
// in the other mode) and initialises SQLite; true when SQLite started.
bool SQLInitLib(bool usePool);
// Clears the temporary folder, logs the memory SQLite still holds and empties the pool's free
// lists. SQLite itself stays up: connections still open keep working.
void SQLDestroyLib();
// Makes path (UTF-16) SQLite's temporary folder; an empty or null path leaves none set, the
// same path again changes nothing. Silent when the text cannot be allocated.
void SQLSetTmpFolder(const wchar* path);

} // namespace pz
