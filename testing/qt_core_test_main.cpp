// The main of every test program that starts programs through QProcess but makes no widgets: a
// QCoreApplication before the tests, since what a QProcess hears arrives through its event loop.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
