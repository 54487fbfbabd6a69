/*
 * Decides from the Qt platform plugin's name whether dialogs can be seen.
 */
#include "screen.h"

#include <QGuiApplication>

namespace tazel {

bool Dialogs_Can_Show() {
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

} // namespace tazel
