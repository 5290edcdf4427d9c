#pragma once
// FFmpeg's own log (one process-wide log, shared with the export plug-ins)
// goes through the program's library messages: silent unless the user asked
// for them, and then warnings and worse, one "vellum: FFmpeg: " line each.

namespace vellum {

// Installs the route; the readers do it before their first use of FFmpeg,
// the headless commands before anything else. Safe to call more than once.
void RouteFfmpegMessages();

} // namespace vellum
