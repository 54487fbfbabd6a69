#include "one_window.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

namespace tazel {

namespace {

constexpr int Answer_Wait_Ms = 1000;

} // namespace

QString One_Window_Name(const std::filesystem::path& dir) {
    std::error_code ec;
    auto full = std::filesystem::canonical(dir, ec);
    if (ec)
        full = std::filesystem::absolute(dir, ec);
    // A digest, not the path: a socket's name is short, and a path may hold any byte.
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(full.string()),
                                                       QCryptographicHash::Sha1);
    // In the user's own runtime folder (mode 0700), not the shared /tmp, where another user
    // could take the name first and keep the history from opening.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath("Tazel_Morvish_History-" + QString::fromLatin1(digest.toHex().left(24)));
}

One_Window::One_Window(const std::filesystem::path& dir) : name_(One_Window_Name(dir)) {
    // Two starts at once must not both find no one and both listen: one at a time decides.
    QLockFile deciding(name_ + ".lock");
    deciding.lock();
    QLocalSocket other;
    other.connectToServer(name_);
    if (other.waitForConnected(Answer_Wait_Ms)) {
        other.write("raise\n");
        other.waitForBytesWritten(Answer_Wait_Ms);
        other.disconnectFromServer();
        raised_another_ = true;
        return;
    }
    // No one answers: a socket left behind by a history that was killed is in the way.
    QLocalServer::removeServer(name_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(name_);
}

One_Window::~One_Window() = default;

void One_Window::Raise_On_Request(QWidget* window) {
    if (!server_)
        return;
    QObject::connect(server_.get(), &QLocalServer::newConnection, window, [this, window] {
        while (QLocalSocket* asking = server_->nextPendingConnection()) {
            QObject::connect(asking, &QLocalSocket::disconnected, asking,
                             &QLocalSocket::deleteLater);
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) |
                                   Qt::WindowActive);
            window->show();
            window->raise();
            window->activateWindow();
        }
    });
}

} // namespace tazel
