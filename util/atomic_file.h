// Replacing a file so that a crash or a full disk leaves either the old file
// or the new one whole, never a mix.
#pragma once

#include <cstddef>

namespace orvan {

// Writes data to a temporary file in the target's folder, fsyncs it, renames
// it over path and fsyncs the folder. A link is followed; the mode and owner
// of the file replaced are kept. False on any failure, with the old file
// untouched and the temporary file removed.
bool ReplaceFileAtomic(const char* path, const void* data, size_t size);

// Writes all of data to fd, resuming after signals. False on a failed write.
bool WriteAllFd(int fd, const void* data, size_t size);

}  // namespace orvan
