// Form1, the fetcher's small window: a status box, the address being fetched, and the timer
// whose first tick does the fetch and ends the program.
#pragma once

#include "wind_fetch.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <filesystem>

class QLabel;
class QLineEdit;
class QTimer;

namespace tazel::fetcher {

class Form1 : public QWidget {
public:
    Form1(std::filesystem::path work_dir, Http_Get_Function http_get);

    // Made the first time the window is painted, showing what they would have shown from the
    // start. A fetcher's window is minimised and gone within seconds, and text that nobody sees
    // needs no fonts: loading them was most of what the fetcher cost beyond any window.
    QLineEdit* SUCCESS_Textbox = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Morvish_URL_Textbox = nullptr;
    QTimer* Timer1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Build_Controls();
    void Timer1_Timer();
    void Set_Status(Status_Colour colour);

    std::filesystem::path work_dir_;
    Http_Get_Function http_get_;
    // What the controls show, kept while they are not made.
    QColor status_colour_;
    QString url_;
};

} // namespace tazel::fetcher
