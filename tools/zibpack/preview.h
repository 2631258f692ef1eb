// preview.h - zibpack preview: the issue of a folder built in a scratch build of its own and
// read there, again whenever a file of the folder changes (--watch).
#pragma once

#include <string>

namespace zibpack {

// Builds the issue folder `dir` with the tree `source_dir` into a scratch build under
// $XDG_CACHE_HOME/zib/preview (~/.cache by default), one per folder, and starts the reader
// there in this terminal (or window, as ZIB_HOST says); with `item` it goes to that item after
// the opening picture (ZIB_OPEN, as zib --open). With `watch`, a change to any file of `dir`
// (seen by its contents) ends the reader, builds again and starts it again; after the reader
// ends by itself it waits for the next change. Returns the exit status.
int preview(const std::string& dir, const std::string& item, bool watch,
            const std::string& source_dir);

}  // namespace zibpack
