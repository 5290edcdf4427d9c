#pragma once
// The status line of the root clip, reachable from every control: the
// workspace installs where the text goes; until then texts are dropped.
// Problems met while reading outside data (a damaged skin, a picture that
// does not load) are reported through ReportOnce, which shows each distinct
// text only the first time.
// User-interface thread only.

#include <functional>
#include <string>
#include <string_view>

namespace vellum {

using StatusMessageSink = std::function<void(std::string_view text)>;

// Installs the sink (an empty one removes it).
void SetStatusMessageSink(StatusMessageSink sink);
void ShowStatusMessage(std::string_view text);

// Shows the text unless the same text was reported before; gives whether it
// was shown.
bool ReportOnce(std::string_view text);
// Forgets what was reported (tests, and a reload of the skin).
void ForgetReports();

} // namespace vellum
