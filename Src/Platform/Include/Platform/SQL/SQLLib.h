#pragma once
// Seam: the SQL layer's library set-up and release as platform start-up and shut-down call
// them. The SQL layer fills it with its memory methods and temporary folder.
namespace pz {

// Records the flag for the SQL layer's memory methods and initialises SQLite; true on success.
bool SQLInitLib(bool trackMemory);
// Reports memory SQLite still holds; called first by platform shut-down.
void SQLDestroyLib();

} // namespace pz
