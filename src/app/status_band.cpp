/*
 * Paints straight into the main window's back buffer before the normal views are up. It can paint
 * a black status band with centred white text, a black client area or a stretched picture, and it
 * presents the text and the picture at once.
 */
#include "app/status_band.h"

#include <string>

#include "platform/canvas.h"
#include "platform/main_window.h"
#include "platform/string_table.h"

namespace vellum {

namespace {
constexpr ColorRef kStatusText = 0xFFFFFF;
constexpr ColorRef kStatusBackground = 0x000000;
} // namespace

Rect StatusBandRect(const Rect& client) {
    // A client area lower than the band is used whole; otherwise the band is its bottom 40 pixels,
    // so a client from 0 to 600 gives a band from 560 to 600.
    if (client.height() < kStatusBandHeight)
        return client;
    return Rect{client.left, client.bottom - kStatusBandHeight, client.right, client.bottom};
}

void ClearClientArea(MainWindow& window) {
    Canvas canvas(window.BackBuffer());
    canvas.FillRect(window.ClientRect(), kStatusBackground);
}

void PaintStatusText(MainWindow& window, std::string_view text) {
    {
        // The canvas is scoped so that it is gone before Present shows the back buffer.
        Canvas canvas(window.BackBuffer());
        const Rect band = StatusBandRect(window.ClientRect());
        canvas.FillRect(band, kStatusBackground);
        canvas.DrawText(std::string(text), band, kTextCenter | kTextVCenter | kTextSingleLine,
                        Font{}, TextStyle{kStatusText, kNoColor});
    }
    window.Present();
}

void PaintStatusBand(MainWindow& window, int string_id) {
    PaintStatusText(window, StringById(string_id));
}

// The whole picture is stretched into `where`, whatever its aspect.
void PaintPicture(MainWindow& window, Surface& picture, const Rect& where) {
    {
        Canvas canvas(window.BackBuffer());
        canvas.Stretch(picture, Rect{0, 0, picture.width(), picture.height()}, where);
    }
    window.Present();
}

} // namespace vellum
