#include "form1.h"

#include "history_start.h"
#include "logo.h"
#include "monitor_options.h"
#include "program_start.h"
#include "report_line.h"
#include "screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tazel {

namespace {

constexpr int Timer1_Interval_Ms = Tick_Interval_Seconds * 1000;
constexpr int Client_Width = 15225; // twips, when the window opens
constexpr int Client_Height = 8355;
constexpr int View_Widths[3] = {Narrow_Width, Middle_Width, Full_Width};

// The layout is fixed in twips at 15 to the pixel, as at 96 dots per inch; the one size that is
// not a whole number of pixels (350) goes to the nearest.
int Px(int twips) {
    return (twips + 7) / 15;
}
QRect Twips_Rect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

// The layout was drawn for an 8.25-point bitmap sans-serif; DejaVu Sans is the stand-in every
// machine of ours has. Sizes go in pixels so the text keeps to the pixel layout whatever
// dots-per-inch the screen reports.
QFont Sans(double points, bool bold) {
    QFont font;
    font.setFamilies({"DejaVu Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(static_cast<int>(std::lround(points * 96 / 72)));
    font.setBold(bold);
    return font;
}

// The stand-in font runs a little wider than the one the layout was drawn for. A one-line
// caption that would touch its label's edges (and, in the max/min panel, the box's lines) is
// set a little tighter instead of being cut.
void Fit_Caption(QLabel* label) {
    constexpr int Spare_Pixels = 4;
    QFont font = label->font();
    for (int spacing = 100; spacing >= 90; --spacing) {
        font.setLetterSpacing(QFont::PercentageSpacing, spacing);
        if (QFontMetrics(font).horizontalAdvance(label->text()) + Spare_Pixels <= label->width())
            break;
    }
    label->setFont(font);
}

QColor Rgb(Colour c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

constexpr Colour Black = 0x00000000;
constexpr Colour Mid_Green = 0x0000C000; // (0, 192, 0)
constexpr double Default_Points = 8.25;

struct Label_Layout {
    const char* name;
    int left, top, width, height;
    const char* caption;
    double points;
    bool bold;
    bool centred;
    std::optional<Colour> text_colour;
};

// Labels start at their top, and those with room for more than one line wrap at word ends.
// clang-format off
const Label_Layout Labels[] = {
    {"Label12", 120,   0,    4335, 495, "1 minute updates.  Some readings change every 5 minutes. ",
                                                                       9.75, true,  false, {}},
    {"Label7",  6120,  0,    1215, 405, "Failed Updates",              8.25, true,  true,  {}},
    {"Label2",  120,   600,  735,  255, "URL",                         9.75, true,  false, {}},

    {"Label4",  120,   1800, 2295, 375, "Load MW",                     12,   true,  true,  {}},
    {"Label5",  2520,  1800, 2295, 375, "Wind MW",                     12,   true,  true,  Black},
    {"Label6",  4920,  1800, 2295, 375, "Wind %",                      12,   true,  true,  {}},
    {"Label11", 120,   3000, 2295, 375, "Capacity MW",                 12,   true,  true,  Black},
    {"Label1",  2520,  3000, 2295, 375, "Frequency",                   12,   true,  true,  {}},
    {"Label8",  4920,  3000, 2295, 375, "Time Error",                  12,   true,  true,  Black},
    {"Label3",  7320,  3000, 2295, 375, "Net DC MW Load",              12,   true,  true,  {}},

    {"Label9",  120,   4320, 1335, 255, "Data Log",                    8.25, false, false, {}},
    {"Label10", 120,   6000, 1335, 255, "Web File",                    8.25, false, false, {}},
    {"Label19", 120,   7800, 7335, 255, "Questions and reports: see README.md",
                                                                       9.75, true,  false, {}},

    {"Label13", 9960,  240,  1935, 255, "Max/Min Daily Load",          8.25, true,  true,  {}},
    {"Label20", 9960,  840,  1935, 255, "Times",                       8.25, true,  true,  {}},
    {"Label14", 9960,  1680, 1935, 255, "Max/Min Daily Wind",          8.25, true,  true,  {}},
    {"Label16", 9960,  2280, 1935, 255, "Times",                       8.25, true,  true,  {}},
    {"Label15", 9960,  3120, 2055, 255, "Max/Min Daily Wind %",        8.25, true,  true,  {}},
    {"Label17", 9960,  3720, 1935, 255, "Times",                       8.25, true,  true,  {}},
    {"Label21", 9960,  4560, 1935, 255, "Max/Min Daily Freq",          8.25, true,  true,  {}},
    {"Label22", 9960,  5160, 1935, 255, "Times",                       8.25, true,  true,  {}},
    {"Label18", 9840,  6000, 2175, 615, "The max/mins are reset each day or when the "
                                        "program is restarted",
                                                                       8.25, false, false, {}},

    {"Label23", 12240, 120,  2895, 285, "Freqs Outside (59.95,60,05)", 8.25, true,  true,  {}},
    {"Label24", 12240, 480,  2895, 285, "Chronological",               8.25, true,  true,  {}},
    {"Label25", 12240, 4440, 2895, 285, "Sorted by Frequency",         8.25, true,  true,  {}},
};
// clang-format on

struct Text_Box_Layout {
    std::string_view name; // one of Form1_Boxes
    int left, top, width, height;
    double points;
    bool bold;
    bool centred;
    std::optional<Colour> text_colour;
};

// Their texts and background colours come from the model. The URL box is made first so it is
// first in the tab order and holds the focus when the window opens.
// clang-format off
const Text_Box_Layout Text_Boxes[] = {
    {"Morvish_URL_Textbox",               120,   840,  7095, 285, 8.25, false, false, {}},
    {"SUCCESS_Textbox",                   6240,  480,  975,  350, 8.25, false, true,  {}},
    {"Day_Time_Textbox",                  120,   1200, 7095, 495, 18,   true,  true,  {}},

    {"Load_Textbox",                      120,   2160, 2295, 735, 24,   true,  true,  {}},
    {"Wind_Textbox",                      2520,  2160, 2295, 735, 24,   true,  true,  Mid_Green},
    {"Percent_Textbox",                   4920,  2160, 2295, 735, 24,   true,  true,  Mid_Green},
    {"Capacity_Textbox",                  120,   3360, 2295, 735, 24,   true,  true,  Black},
    {"Freq_Textbox",                      2520,  3360, 2295, 735, 24,   true,  true,  {}},
    {"TIME_Textbox",                      4920,  3360, 2295, 735, 24,   true,  true,  Black},
    {"DC_Textbox",                        7320,  3360, 2295, 735, 24,   true,  true,  {}},

    {"MaxMin_Daily_Load_Textbox",         9960,  480,  1935, 375, 8.25, true,  true,  {}},
    {"MaxMin_DL_Time_Textbox",            9960,  1080, 1935, 375, 8.25, true,  true,  {}},
    {"MaxMin_Daily_Wind_Textbox",         9960,  1920, 1935, 375, 8.25, true,  true,  Black},
    {"MaxMin_DW_Time_Textbox",            9960,  2520, 1935, 375, 8.25, true,  true,  {}},
    {"MaxMin_Daily_Wind_Percent_Textbox", 9960,  3360, 1935, 375, 8.25, true,  true,  Black},
    {"MaxMin_DWP_Time_Textbox",           9960,  3960, 1935, 375, 8.25, true,  true,  {}},
    {"MaxMin_Daily_Freq_Textbox",         9960,  4800, 1935, 375, 8.25, true,  true,  Black},
    {"MaxMin_DF_Time_Textbox",            9960,  5400, 1935, 375, 8.25, true,  true,  {}},

    // Working values, beyond the widest view.
    {"Listbox_ListCount_Textbox",         15360, 1440, 735,  405, 8.25, false, false, {}},
    {"Minute_Old_Textbox",                15360, 1920, 735,  375, 8.25, false, false, {}},
    {"Minute_Textbox",                    15360, 2400, 735,  375, 8.25, false, false, {}},
};
// clang-format on

// The model's box of that name; every layout row names one, or the window would show a box the
// cycle never writes.
Text_Box Form1_Model::*Model_Box(std::string_view name) {
    for (const auto& b : Form1_Boxes)
        if (b.Name == name && b.Box)
            return b.Box;
    throw std::logic_error("no text box " + std::string(name) + " in the model");
}

struct List_Layout {
    std::string_view name; // one of Form1_Lists
    int left, top, width, height;
};

// The sorted list is kept in order by the model; its widget shows it as it is.
const List_Layout List_Boxes[] = {
    {"Windconds_Save_Listbox", 120, 4560, 9495, 1425},
    {"Tazel_Wind_File_Listbox", 120, 6240, 9495, 1425},
    {"Freq_Listbox", 12240, 720, 2895, 3570},
    {"Freq_Sorted_Listbox", 12240, 4680, 2895, 3570},
};

const List_Box& Model_List(const Form1_Model& form, std::string_view name) {
    for (const auto& l : Form1_Lists)
        if (l.Name == name)
            return l.Of(form);
    throw std::logic_error("no list " + std::string(name) + " in the model");
}

struct Line_Layout {
    const char* name;
    int x1, y1, x2, y2;
};

// The daily max/min panel's box and its row dividers.
// clang-format off
const Line_Layout Lines[] = {
    {"Line2", 9840,  120,  9840,  5880},
    {"Line1", 12000, 120,  12000, 5880},
    {"Line7", 9840,  120,  12000, 120},
    {"Line3", 9840,  1560, 12000, 1560},
    {"Line4", 9840,  3000, 12000, 3000},
    {"Line5", 9840,  4440, 12000, 4440},
    {"Line6", 9840,  5880, 12000, 5880},
};
// clang-format on

QString Show(const std::string& bytes) {
    return QString::fromLatin1(bytes);
}
std::string Bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace

Form1::Form1(std::filesystem::path work_dir, Monitor::Fetcher_Starter start_fetcher,
             const std::string& url, QWidget* parent)
    : QWidget(parent), monitor_(std::move(work_dir), std::move(start_fetcher)) {
    monitor_.Form.Morvish_URL_Textbox.Text = url;
    setWindowTitle("Tazel Morvish grid-conditions monitor, release " TAZEL_RELEASE);
    setFont(Sans(Default_Points, false));
    resize(Px(Client_Width), Px(Client_Height));
    Fit_First_Layout();
    Build_Controls();
    Connect_Handlers();
    Render();
    Morvish_URL_Textbox->setFocus();
}

Form1::~Form1() = default;

// The window opens at its full width where the screen has room. On a narrower screen (800x600)
// it opens at the widest view that fits, the narrow one at the least, which the first update
// takes anyway; the options bring back the rest.
void Form1::Fit_First_Layout() {
    // Without a screen (offscreen, as under a service manager) nobody sees the window, and its
    // stored size is kept.
    const QScreen* shown_on = screen();
    if (shown_on == nullptr || !Dialogs_Can_Show())
        return;
    const int room = shown_on->availableGeometry().width();
    // The frame is not known before the window manager has framed the window; a guess that
    // errs wide.
    constexpr int Frame_Guess = 12;
    if (Px(Client_Width) + Frame_Guess <= room)
        return;
    int outer = Narrow_Width;
    for (const int width : View_Widths)
        if (Px(width) <= room)
            outer = std::max(outer, width);
    resize(Px(outer) - Frame_Guess, height());
}

void Form1::Build_Controls() {
    for (const auto& t : Text_Boxes) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(t.name.data(), t.name.size()));
        edit->setGeometry(Twips_Rect(t.left, t.top, t.width, t.height));
        edit->setFont(Sans(t.points, t.bold));
        // Page lines can be long; nothing the program writes should be cut to the default limit.
        edit->setMaxLength(std::numeric_limits<int>::max());
        if (t.centred)
            edit->setAlignment(Qt::AlignCenter);
        if (t.text_colour) {
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Text, Rgb(*t.text_colour));
            edit->setPalette(palette);
        }
        text_boxes_.push_back({&(monitor_.Form.*Model_Box(t.name)), edit, Window_Background});
    }
    Morvish_URL_Textbox = findChild<QLineEdit*>("Morvish_URL_Textbox");
    SUCCESS_Textbox = findChild<QLineEdit*>("SUCCESS_Textbox");

    for (const auto& l : Labels) {
        auto* label = new QLabel(QString::fromUtf8(l.caption), this);
        label->setObjectName(l.name);
        label->setGeometry(Twips_Rect(l.left, l.top, l.width, l.height));
        label->setFont(Sans(l.points, l.bold));
        // Wrapping only where a second line fits: a one-line label keeps its caption whole even
        // when the stand-in font makes it a pixel too wide.
        label->setWordWrap(label->height() >= 2 * label->fontMetrics().height());
        if (!label->wordWrap())
            Fit_Caption(label);
        label->setAlignment(Qt::AlignTop | (l.centred ? Qt::AlignHCenter : Qt::AlignLeft));
        if (l.text_colour) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Rgb(*l.text_colour));
            label->setPalette(palette);
        }
    }

    Go_Wind_Textbox = new QLabel("GO WIND!", this);
    Go_Wind_Textbox->setObjectName("Go_Wind_Textbox");
    Go_Wind_Textbox->setGeometry(Twips_Rect(7320, 2280, 2295, 495));
    Go_Wind_Textbox->setFont(Sans(18, true));
    Go_Wind_Textbox->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    Go_Wind_Textbox->setAutoFillBackground(true);
    {
        QPalette palette = Go_Wind_Textbox->palette();
        palette.setColor(QPalette::Window, Rgb(0x0000C0C0));
        palette.setColor(QPalette::WindowText, Rgb(0x00008000));
        Go_Wind_Textbox->setPalette(palette);
    }
    Go_Wind_Textbox->hide();

    Image1 = new Logo_Picture([this] { Image1_Click(); }, this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(Twips_Rect(7320, 120, 2295, 1965));

    for (const auto& l : List_Boxes) {
        auto* widget = new QListWidget(this);
        widget->setObjectName(QString::fromLatin1(l.name.data(), l.name.size()));
        widget->setGeometry(Twips_Rect(l.left, l.top, l.width, l.height));
        widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A day's data log reaches 1440 entries; one height for all keeps adding them cheap.
        widget->setUniformItemSizes(true);
        lists_.push_back({&Model_List(monitor_.Form, l.name), widget, {}, -1});
    }

    View_Frame = new QGroupBox("View Option", this);
    View_Frame->setObjectName("View_Frame");
    View_Frame->setGeometry(Twips_Rect(8400, 7680, 1215, 615));
    // The caption sits in the frame's top edge, so the buttons placed below it stay inside.
    View_Frame->setStyleSheet("QGroupBox { border: 1px solid palette(mid); margin-top: 6px; }"
                              "QGroupBox::title { subcontrol-origin: margin; left: 5px;"
                              " padding: 0 2px; }");
    for (int i = 0; i < 3; ++i) {
        View_Option[i] = new QRadioButton(View_Frame);
        View_Option[i]->setObjectName(QString("View_Option_%1").arg(i));
        View_Option[i]->setGeometry(Twips_Rect(120 + 360 * i, 240, 255, 255));
    }
    View_Option[0]->setChecked(true);
    // The three views are the window's own controls and stay as they are; what each shows is
    // said here, since the window narrows to the first one at every update.
    View_Frame->setToolTip("Which parts of the window show; with the first chosen, every update "
                           "narrows the window to it.");
    const char* view_tips[3] = {
        "Narrow view: the readings, the data log and the web file (the window goes back to it "
        "at every update while this is chosen)",
        "Adds the day's maximum and minimum demand, wind, wind share and frequency, with their "
        "times",
        "Adds the two lists of minutes with the frequency outside 59.95-60.05 Hz"};
    for (int i = 0; i < 3; ++i)
        View_Option[i]->setToolTip(view_tips[i]);

    // Drawn last so the panel's box shows over the edges of the labels inside it.
    for (const auto& l : Lines) {
        auto* line = new QFrame(this);
        line->setObjectName(l.name);
        line->setGeometry(Px(l.x1), Px(l.y1), Px(l.x2 - l.x1) + 1, Px(l.y2 - l.y1) + 1);
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::WindowText));
        line->setPalette(palette);
    }

    Timer1 = new QTimer(this);
    Timer1->setInterval(Timer1_Interval_Ms);
}

void Form1::Connect_Handlers() {
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    runner_.Listen([this](const Tick_Outcome& tick, const std::vector<Notice_Change>& notices) {
        After_Run(tick, notices);
    });
    for (auto* option : View_Option)
        connect(option, &QRadioButton::clicked, this, &Form1::View_Option_Click);
    Add_History_Action(this, Program_Dir(), monitor_.Work_Dir);
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!Timer1->isActive())
        Timer1->start();
}

void Form1::closeEvent(QCloseEvent* event) {
    event->accept();
    Form_QueryUnload();
}

void Form1::Timer1_Timer() {
    Form1_Model& form = monitor_.Form;
    form.Morvish_URL_Textbox.Text = Bytes(Morvish_URL_Textbox->text());
    form.SUCCESS_Textbox.Text = Bytes(SUCCESS_Textbox->text());
    // A width left from an earlier tick must not undo a view the user has chosen since.
    form.Window_Width.reset();
    try {
        runner_.Run();
    } catch (const std::exception& e) {
        Stop_With_Message(e.what());
    }
}

void Form1::After_Run(const Tick_Outcome& tick, const std::vector<Notice_Change>& notices) {
    if (tick.Stopped) {
        Stop_With_Message(*tick.Stopped);
        return;
    }
    if (!tick.Processed)
        Report_Failed_Update(tick);
    for (const auto& change : notices)
        Report_Line("tick " + std::to_string(tick.Tick) + ": " + change.Text,
                    Line_Priority::Warning);
    Render();
    if (after_tick_)
        after_tick_(tick, monitor_, *this);
}

// One line on the standard error for each failed update and for a stop: a monitor left running
// for weeks keeps a record of why its count rose or why it ended, in the terminal or the
// session's journal that started it.
void Form1::Report_Failed_Update(const Tick_Outcome& tick) const {
    Report_Line("tick " + std::to_string(tick.Tick) + ": failed update " +
                    monitor_.Form.SUCCESS_Textbox.Text + ": " + tick.Reason,
                Line_Priority::Warning);
}

void Form1::View_Option_Click() {
    for (int i = 0; i < 3; ++i) {
        if (View_Option[i]->isChecked()) {
            monitor_.Form.View_Option = i;
            Set_Outer_Width(View_Widths[i]);
            return;
        }
    }
}

void Form1::Image1_Click() {
    monitor_.Form.Go_Wind_Visible = !monitor_.Form.Go_Wind_Visible;
    Go_Wind_Textbox->setVisible(monitor_.Form.Go_Wind_Visible);
}

// Stops without asking; leaving through the event loop lets the destructors close the running
// log. A fetcher still running finishes on its own.
void Form1::Form_QueryUnload() {
    QCoreApplication::exit(0);
}

void Form1::Render() {
    const Form1_Model& form = monitor_.Form;
    for (auto& b : text_boxes_)
        Show_Text_Box(b);
    for (auto& b : lists_)
        Show_List(b);
    if (Go_Wind_Textbox->isHidden() == form.Go_Wind_Visible)
        Go_Wind_Textbox->setVisible(form.Go_Wind_Visible);
    // The tooltip keeps the last failure, with the time of its tick, so a user whose count
    // keeps rising can see why without a log (a processed update leaves it as it was), and
    // the notices about the page in force.
    QStringList tip;
    if (!form.Failure_Reason.empty())
        last_failure_ = QTime::currentTime().toString("HH:mm:ss") +
                        QStringLiteral(" last failed update: ") + Show(form.Failure_Reason);
    if (!last_failure_.isEmpty())
        tip << last_failure_;
    for (const auto& notice : runner_.Health().Active())
        tip << QStringLiteral("notice: ") + Show(notice);
    tip << standing_notices_;
    if (changing_notices_)
        tip << changing_notices_();
    SUCCESS_Textbox->setToolTip(tip.join('\n'));
    if (form.Window_Width)
        Set_Outer_Width(*form.Window_Width);
}

void Form1::Show_Text_Box(Text_Binding& b) {
    // Comparing first leaves alone a box the user is typing in, and its cursor.
    const QString text = Show(b.box->Text);
    if (b.edit->text() != text)
        b.edit->setText(text);
    if (b.shown_colour != b.box->Back_Colour) {
        b.shown_colour = b.box->Back_Colour;
        QPalette palette = b.edit->palette();
        // A system colour (the high bit set) means the box's normal background.
        const bool system = (b.shown_colour & 0x80000000) != 0;
        palette.setColor(QPalette::Base, system
                                             ? QApplication::palette(b.edit).color(QPalette::Base)
                                             : Rgb(b.shown_colour));
        b.edit->setPalette(palette);
    }
}

void Form1::Show_List(List_Binding& b) {
    const auto& items = b.list->Items;
    const bool changed = items != b.shown;
    if (changed) {
        // The data log only grows between day changes: add the new entries rather than
        // rebuilding a day's worth every minute.
        const bool grown = items.size() >= b.shown.size() &&
                           std::equal(b.shown.begin(), b.shown.end(), items.begin());
        std::size_t first_new = b.shown.size();
        if (!grown) {
            b.widget->clear();
            first_new = 0;
        }
        QStringList added;
        added.reserve(static_cast<qsizetype>(items.size() - first_new));
        for (std::size_t i = first_new; i < items.size(); ++i)
            added.append(Show(items[i]));
        b.widget->addItems(added);
        b.shown = items;
    }
    if (changed || b.shown_index != b.list->List_Index) {
        b.shown_index = b.list->List_Index;
        if (b.shown_index >= 0 && b.shown_index < b.widget->count()) {
            b.widget->setCurrentRow(b.shown_index);
            b.widget->scrollToItem(b.widget->item(b.shown_index));
        } else {
            b.widget->setCurrentRow(-1);
        }
    }
}

void Form1::Set_Outer_Width(int twips) {
    // The frame's own width is known only once the window system has framed the window.
    const int frame = frameGeometry().width() - geometry().width();
    const int client = Px(twips) - frame;
    if (client != width())
        resize(client, height());
}

void Form1::Stop_With_Message(const std::string& message) {
    Timer1->stop();
    // Written before the dialog: the line is all that is left once the dialog is closed, and
    // without a screen there is no dialog at all.
    Report_Line("tick " + std::to_string(monitor_.Ticks) + ": stopped: " + message,
                Line_Priority::Stop);
    if (Dialogs_Can_Show())
        QMessageBox::critical(this, windowTitle(), Show(message));
    QCoreApplication::exit(Monitor_Exit_Stopped);
}

} // namespace tazel
