/*
 * Classifies screens by the prefix of their connector name, and folds a list of names into which
 * kinds of display are present.
 */
#include "App/DisplayKind.hpp"

namespace ostrel {

DisplayKind displayKind(const QString& connectorName) {
    if (connectorName.isEmpty()) return DisplayKind::unknown;
    for (const char* prefix : {"eDP", "LVDS", "DSI"}) {
        if (connectorName.startsWith(QLatin1String(prefix))) return DisplayKind::builtIn;
    }
    return DisplayKind::external;
}

DisplaysPresent displaysPresent(const QStringList& connectorNames, bool lidClosed) {
    DisplaysPresent present;
    for (const QString& name : connectorNames) {
        switch (displayKind(name)) {
            case DisplayKind::builtIn:
                // A closed lid keeps builtIn false however many panels are named; with the lid
                // open, a single "eDP-1" name sets it true.
                present.builtIn = present.builtIn || !lidClosed;
                break;
            case DisplayKind::external:
                present.external = true;
                break;
            case DisplayKind::unknown:
                break;
        }
    }
    return present;
}

}  // namespace ostrel
