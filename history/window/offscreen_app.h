// Drawing without a window or a display: the exports that Qt draws make their own application
// on the offscreen platform when the program has none.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>

namespace tazel {

// A new App (QApplication for widgets, QGuiApplication for painting alone) on the offscreen
// platform; none when the program already has an application.
template <typename App> std::unique_ptr<App> Offscreen_App() {
    if (App::instance())
        return nullptr;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "Tazel_Morvish_History";
    static char* argv[] = {name, nullptr};
    return std::make_unique<App>(argc, argv);
}

} // namespace tazel
