#include "fetcher_window.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>
#include <cstdio>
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
    : Timer1(new QTimer(this)), work_dir_(std::move(work_dir)), http_get_(std::move(http_get)),
      status_colour_(Qt::white) {
    setObjectName("Form1");
    setWindowTitle("Tazel Morvish page fetcher, release " TAZEL_RELEASE);
    setFixedSize(Twips(8925), Twips(1245));

    // One tick, one fetch: the fetch runs a local event loop, in which a repeating timer would
    // tick again and start a second fetch inside the first.
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    Timer1->start();
}

void Form1::paintEvent(QPaintEvent* event) {
    if (SUCCESS_Textbox == nullptr) {
        Build_Controls();
        // Painted with the rest of the window, in this pass or the next.
        update();
    }
    QWidget::paintEvent(event);
}

void Form1::Build_Controls() {
    SUCCESS_Textbox = new QLineEdit(this);
    SUCCESS_Textbox->setObjectName("SUCCESS_Textbox");
    SUCCESS_Textbox->setGeometry(Twips(120), Twips(120), Twips(855), Twips(375));
    SUCCESS_Textbox->setAlignment(Qt::AlignCenter);
    Set_Back_Colour(SUCCESS_Textbox, status_colour_);

    Label2 = new QLabel("URL", this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(Twips(120), Twips(600), Twips(1455), Twips(255));
    QFont label_font = Label2->font();
    label_font.setPointSizeF(9.75);
    label_font.setBold(true);
    Label2->setFont(label_font);

    Morvish_URL_Textbox = new QLineEdit(this);
    Morvish_URL_Textbox->setObjectName("Morvish_URL_Textbox");
    Morvish_URL_Textbox->setGeometry(Twips(120), Twips(840), Twips(7455), Twips(285));
    // An address longer than the box can show is still held whole.
    Morvish_URL_Textbox->setMaxLength(std::numeric_limits<int>::max());
    Morvish_URL_Textbox->setText(url_);
    setTabOrder(Morvish_URL_Textbox, SUCCESS_Textbox);

    for (QWidget* control : {static_cast<QWidget*>(SUCCESS_Textbox), static_cast<QWidget*>(Label2),
                             static_cast<QWidget*>(Morvish_URL_Textbox)})
        control->show();
    Morvish_URL_Textbox->setFocus();
}

void Form1::Set_Status(Status_Colour colour) {
    switch (colour) {
    case Status_Colour::Window_Background:
        status_colour_ = QApplication::palette("QLineEdit").color(QPalette::Base);
        break;
    case Status_Colour::Green:
        status_colour_ = QColor(0, 255, 0);
        break;
    case Status_Colour::Red:
        status_colour_ = QColor(255, 0, 0);
        break;
    }
    if (SUCCESS_Textbox != nullptr)
        Set_Back_Colour(SUCCESS_Textbox, status_colour_);
}

void Form1::Timer1_Timer() {
    Fetch_View view{
        [this](Status_Colour colour) { Set_Status(colour); },
        [this](const std::string& url) {
            url_ = QString::fromStdString(url);
            if (Morvish_URL_Textbox != nullptr)
                Morvish_URL_Textbox->setText(url_);
        },
    };
    const Fetch_Result result = Wind_Fetch(work_dir_, http_get_, view);
    // The window is minimised and gone within a second: the monitor, which reads this line and
    // the exit status, says why in its own failed-update reason. Written after the web file, so
    // a monitor that has gone away meanwhile cannot stop the fetch half done.
    if (!result.Reason.empty())
        std::fprintf(stderr, "Tazel_Morvish_2: %s\n", result.Reason.c_str());
    QCoreApplication::exit(Fetch_Exit_Status(result.Outcome));
}

} // namespace tazel::fetcher
