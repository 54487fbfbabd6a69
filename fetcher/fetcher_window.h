// Form1, the fetcher's small window: a status box, the address being fetched, and the timer
// whose first tick does the fetch and ends the program.
#pragma once

#include "wind_fetch.h"

#include <QWidget>
#include <filesystem>

class QLabel;
class QLineEdit;
class QTimer;

namespace tazel::fetcher {

class Form1 : public QWidget {
public:
    Form1(std::filesystem::path work_dir, Http_Get_Function http_get);

    QLineEdit* SUCCESS_Textbox;
    QLabel* Label2;
    QLineEdit* Morvish_URL_Textbox;
    QTimer* Timer1;

private:
    void Timer1_Timer();
    void Set_Status(Status_Colour colour);

    std::filesystem::path work_dir_;
    Http_Get_Function http_get_;
};

} // namespace tazel::fetcher
