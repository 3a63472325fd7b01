#pragma once
// Writing a file so that readers see either the old or the new content, never a part of it:
// a temporary file in the same folder, fsync, rename. Used by the ini files.
#include <string>
#include <string_view>

// Replaces `fileName` by `bytes` (through a symbolic link, the file it names). A new file gets
// `newFileMode`, an existing one keeps its permissions. Raises EIniWriteError.
void ReplaceFileAtomically(const std::string& fileName, std::string_view bytes,
                           unsigned newFileMode);

// Removes the temporary files that saving `fileName` leaves behind when a process is killed
// in the middle of it (".<name>.tmp<pid>_<n>" in the same folder), but only those whose
// process no longer runs: another copy of the program may be saving right now. Returns the
// number removed; never throws.
int RemoveStaleIniTempFiles(const std::string& fileName);
