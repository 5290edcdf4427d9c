#pragma once

namespace vellum {

// Ends an explicit pointer grab of the program's window, if one is held.
// Harmless without a window or an application object.
void ReleasePointerCapture();

} // namespace vellum
