// The least a Qt Widgets program can be: a window opened as the fetcher opens its own (minimised)
// and the program ended as soon as the window is up. scripts/bench measures the fetcher's start
// against it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.showMinimized();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
