// One history window per directory: the first to open a directory listens on a local socket
// named from the directory's full path; a later start for the same directory asks it to come to
// the front and leaves, so Ctrl+H pressed twice raises one window instead of opening two.
#pragma once

#include <QString>
#include <filesystem>
#include <memory>

class QLocalServer;
class QWidget;

namespace tazel {

// The socket's path for `dir`: the same for every spelling of the same directory.
QString One_Window_Name(const std::filesystem::path& dir);

class One_Window {
public:
    explicit One_Window(const std::filesystem::path& dir);
    ~One_Window();

    // True when another history already had the directory open and was asked to come forward:
    // this one then has nothing to show.
    bool Raised_Another() const { return raised_another_; }
    // From now on a later start brings `window` forward.
    void Raise_On_Request(QWidget* window);

private:
    QString name_;
    bool raised_another_ = false;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace tazel
