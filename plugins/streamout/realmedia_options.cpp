/*
 * Counts the checked audiences and resets an invalid set to 56K alone.
 */
#include "realmedia_options.h"

namespace vellum::streamout {

int CheckedAudiences(const RealMediaOptions& options) {
    int count = 0;
    for (std::uint8_t checked : options.audiences)
        count += checked ? 1 : 0;
    return count;
}

void NormaliseAudiences(RealMediaOptions& options) {
    const int count = CheckedAudiences(options);
    // For example, two audiences checked with single rate give a count of 2, so only 56K remains.
    if (count == 0 || (count > 1 && !options.multi_rate)) {
        for (std::uint8_t& checked : options.audiences)
            checked = 0;
        options.audiences[k56K] = 1;
    }
}

} // namespace vellum::streamout
