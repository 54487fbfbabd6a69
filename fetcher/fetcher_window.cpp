#include "fetcher_window.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>
#include <limits>

namespace tazel::fetcher {

namespace {

// The layout is fixed in twips, 15 to a pixel at 96 dots per inch.
constexpr int Twips(int twips) {
    return twips / 15;
}

void Set_Back_Colour(QLineEdit* box, const QColor& colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

} // namespace

Form1::Form1(std::filesystem::path work_dir, Http_Get_Function http_get)
    : SUCCESS_Textbox(new QLineEdit(this)), Label2(new QLabel("URL", this)),
      Morvish_URL_Textbox(new QLineEdit(this)), Timer1(new QTimer(this)),
      work_dir_(std::move(work_dir)), http_get_(std::move(http_get)) {
    setObjectName("Form1");
    setWindowTitle("Tazel Morvish page fetcher, release " TAZEL_RELEASE);
    setFixedSize(Twips(8925), Twips(1245));

    SUCCESS_Textbox->setObjectName("SUCCESS_Textbox");
    SUCCESS_Textbox->setGeometry(Twips(120), Twips(120), Twips(855), Twips(375));
    SUCCESS_Textbox->setAlignment(Qt::AlignCenter);
    Set_Back_Colour(SUCCESS_Textbox, Qt::white);

    Label2->setObjectName("Label2");
    Label2->setGeometry(Twips(120), Twips(600), Twips(1455), Twips(255));
    QFont label_font = Label2->font();
    label_font.setPointSizeF(9.75);
    label_font.setBold(true);
    Label2->setFont(label_font);

    Morvish_URL_Textbox->setObjectName("Morvish_URL_Textbox");
    Morvish_URL_Textbox->setGeometry(Twips(120), Twips(840), Twips(7455), Twips(285));
    // An address longer than the box can show is still held whole.
    Morvish_URL_Textbox->setMaxLength(std::numeric_limits<int>::max());
    setTabOrder(Morvish_URL_Textbox, SUCCESS_Textbox);
    Morvish_URL_Textbox->setFocus();

    // One tick, one fetch: the fetch runs a local event loop, in which a repeating timer would
    // tick again and start a second fetch inside the first.
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    Timer1->start();
}

void Form1::Set_Status(Status_Colour colour) {
    switch (colour) {
    case Status_Colour::Window_Background:
        Set_Back_Colour(SUCCESS_Textbox,
                        QApplication::palette(SUCCESS_Textbox).color(QPalette::Base));
        break;
    case Status_Colour::Green:
        Set_Back_Colour(SUCCESS_Textbox, QColor(0, 255, 0));
        break;
    case Status_Colour::Red:
        Set_Back_Colour(SUCCESS_Textbox, QColor(255, 0, 0));
        break;
    }
}

void Form1::Timer1_Timer() {
    Fetch_View view{
        [this](Status_Colour colour) { Set_Status(colour); },
        [this](const std::string& url) {
            Morvish_URL_Textbox->setText(QString::fromStdString(url));
        },
    };
    Fetch_Outcome outcome = Wind_Fetch(work_dir_, http_get_, view);
    // Nobody reads the exit status; it tells a person at a shell whether the box turned green.
    QCoreApplication::exit(outcome == Fetch_Outcome::Page ? 0 : 1);
}

} // namespace tazel::fetcher
