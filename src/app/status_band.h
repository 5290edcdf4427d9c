#pragma once
// Start-up painting straight into the main window: the status band (the bottom
// 40 pixels of the client area, or all of it when the window is lower than
// that) shows white text on black while the program comes up.

#include <string_view>

#include "platform/geometry.h"

namespace vellum {

class MainWindow;
class Surface;

inline constexpr int kStatusBandHeight = 40;

Rect StatusBandRect(const Rect& client);
void ClearClientArea(MainWindow& window);
void PaintStatusBand(MainWindow& window, int string_id);
void PaintStatusText(MainWindow& window, std::string_view text);
void PaintPicture(MainWindow& window, Surface& picture, const Rect& where);

} // namespace vellum
