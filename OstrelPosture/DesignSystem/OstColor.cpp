#include "DesignSystem/OstColor.hpp"

namespace ostrel {

QColor OstColor::load(Zone zone) {
    switch (zone) {
        case Zone::good:
            return loadLow;
        case Zone::watch:
            return loadMid;
        case Zone::heavy:
            return loadHigh;
    }
    return loadHigh;
}

}  // namespace ostrel
