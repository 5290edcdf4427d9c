#pragma once

namespace vellum {

// Whether a window can be opened: a Qt platform chosen in the environment
// (offscreen included), a Wayland display, or an X display whose local socket
// exists. Checked before Qt starts, since Qt ends the process when it cannot
// connect.
bool DisplayAvailable();

} // namespace vellum
