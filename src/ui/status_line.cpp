#include "ui/status_line.h"

#include <set>

namespace vellum {

namespace {

StatusMessageSink& Sink() {
    static StatusMessageSink sink;
    return sink;
}

std::set<std::string>& Reported() {
    static std::set<std::string> reported;
    return reported;
}

// A report names a file or a value; more than this many are not remembered.
constexpr size_t kMaxReports = 256;

} // namespace

void SetStatusMessageSink(StatusMessageSink sink) { Sink() = std::move(sink); }

void ShowStatusMessage(std::string_view text) {
    if (Sink())
        Sink()(text);
}

bool ReportOnce(std::string_view text) {
    auto& reported = Reported();
    std::string key(text);
    if (reported.count(key))
        return false;
    if (reported.size() < kMaxReports)
        reported.insert(std::move(key));
    ShowStatusMessage(text);
    return true;
}

void ForgetReports() { Reported().clear(); }

} // namespace vellum
