// The picture file beside a track that stands for its cover.
#pragma once

#include <string>

namespace desktop {

// The first regular file of: the track's folder + "front.jpg", + "cover.jpg", the track's
// path with its extension replaced by ".jpg", the folder + "folder.jpg" (the order the
// artwork window looks in). Empty when there is none. Looks at the file system; any thread.
std::string FindCoverFile(const std::string& trackPath);

}  // namespace desktop
