// Loading the FFmpeg backend library on first use.
#pragma once

#include "backend_api.h"

namespace ffmpeg_plugin {

// The backend's table, loaded from beside this plugin's own file the first time any thread
// asks; null when it cannot be loaded (then for the rest of the run). Thread-safe. The
// backend stays loaded until the process ends: objects it created may outlive this
// plugin's factories, and FFmpeg's libraries are not made to be unloaded.
const QuorvelFfmpegBackend* Backend();

}  // namespace ffmpeg_plugin
