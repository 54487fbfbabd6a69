/*
 * Each test builds a fresh Form1 on a temporary work directory, with a fetcher starter that only
 * counts its calls, and reads the window back through its controls' object names. The tests cover
 * the fixed layout in pixels, the opening texts, fonts, colours and focus, the view options' outer
 * widths, and the logo's toggle. They also cover how Render carries model edits into texts,
 * colours, tooltip, visibility, width, list rows and selection, and how each tick's failed updates
 * reach standard error. Tests that edit Model() directly call Render before reading any control.
 */
#include "exchange_files.h"
#include "form1.h"
#include "testing/page_address.h"
#include "testing/pages.h"
#include "testing/temp_dir.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

// Failure messages show Qt strings as text.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace tazel {
namespace {

const std::string Url(testing::Default_Url);

class Form1_Test : public ::testing::Test {
protected:
    // Looks a control up by object name and type among all of the form's descendants. It throws
    // instead of returning null, so a missing or wrongly typed control fails the test with its
    // name rather than crashing. W defaults to QWidget for checks that need only geometry or
    // palette.
    template <class W = QWidget> W* Control(const char* name) {
        auto* w = form.findChild<W*>(name);
        if (w == nullptr)
            throw std::runtime_error(std::string("no control ") + name);
        return w;
    }
    // Copies a list widget's rows in order, so whole lists compare with one QStringList equality;
    // PrintTo above makes a mismatch print as text.
    QStringList Rows(const char* list_name) {
        auto* list = Control<QListWidget>(list_name);
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        return rows;
    }

    // Declared before form because members are built in declaration order: the directory whose
    // path the form takes and the counter its lambda increments must exist when Form1 is
    // constructed.
    testing::Temp_Dir dir;
    int fetcher_starts = 0;
    // The starter runs no fetch, so each test controls what a tick finds by writing the web file
    // into dir itself.
    Form1 form{dir.Path(), [this] { ++fetcher_starts; }, Url};
};

TEST_F(Form1_Test, ControlsSitWhereTheLayoutPutsThem) {
    struct Case {
        const char* name;
        QRect pixels;
    } cases[] = {
        {"Label12", {8, 0, 289, 33}},
        {"SUCCESS_Textbox", {416, 32, 65, 23}}, // 350 twips high: the nearest whole pixel
        {"Morvish_URL_Textbox", {8, 56, 473, 19}},
        {"Day_Time_Textbox", {8, 80, 473, 33}},
        {"Image1", {488, 8, 153, 131}},
        {"Go_Wind_Textbox", {488, 152, 153, 33}},
        {"DC_Textbox", {488, 224, 153, 49}},
        {"Windconds_Save_Listbox", {8, 304, 633, 95}},
        {"Tazel_Wind_File_Listbox", {8, 416, 633, 95}},
        {"Label19", {8, 520, 489, 17}},
        {"View_Frame", {560, 512, 81, 41}},
        {"View_Option_2", {56, 16, 17, 17}}, // inside the frame
        {"Line2", {656, 8, 1, 385}},
        {"Line5", {656, 296, 145, 1}},
        {"Label15", {664, 208, 137, 17}},
        {"Label18", {656, 400, 145, 41}},
        {"MaxMin_DF_Time_Textbox", {664, 360, 129, 25}},
        {"Freq_Sorted_Listbox", {816, 312, 193, 238}},
        {"Minute_Textbox", {1024, 160, 49, 25}}, // beyond the widest view
    };
    for (const auto& c : cases)
        EXPECT_EQ(Control(c.name)->geometry(), c.pixels) << c.name;
    // The client area is fixed at 1015 by 557 pixels even before the window is shown.
    EXPECT_EQ(form.size(), QSize(1015, 557));
    EXPECT_EQ(Control("View_Option_2")->parentWidget(), Control("View_Frame"));
}

TEST_F(Form1_Test, EveryBoxAndListOfTheModelHasItsControl) {
    // The model's tables are what the replay tool prints; the window must show each of them.
    for (const auto& b : Form1_Boxes) {
        const std::string name(b.Name);
        // A box entry needs a QLineEdit and any other entry a QLabel; findChild matches on type
        // too, so a control of the wrong kind counts as missing.
        if (b.Box)
            EXPECT_NE(form.findChild<QLineEdit*>(name.c_str()), nullptr) << name;
        else
            EXPECT_NE(form.findChild<QLabel*>(name.c_str()), nullptr) << name;
    }
    for (const auto& l : Form1_Lists) {
        const std::string name(l.Name);
        EXPECT_NE(form.findChild<QListWidget*>(name.c_str()), nullptr) << name;
    }
}

TEST_F(Form1_Test, OpensWithTheInitialTextsAndFonts) {
    struct Case {
        const char* name;
        QString text;
        int pixel_size;
        bool bold;
        Qt::Alignment horizontal;
    } cases[] = {
        {"SUCCESS_Textbox", "0", 11, false, Qt::AlignHCenter},
        {"Morvish_URL_Textbox", QString::fromStdString(Url), 11, false, Qt::AlignLeft},
        {"Day_Time_Textbox", "Year-Mon-Day, Hr:Min, DOY=", 24, true, Qt::AlignHCenter},
        {"Load_Textbox", "LOAD", 32, true, Qt::AlignHCenter},
        {"Wind_Textbox", "WIND", 32, true, Qt::AlignHCenter},
        {"Percent_Textbox", "%", 32, true, Qt::AlignHCenter},
        {"Capacity_Textbox", "CAP", 32, true, Qt::AlignHCenter},
        {"Freq_Textbox", "FREQ", 32, true, Qt::AlignHCenter},
        {"TIME_Textbox", "TIME", 32, true, Qt::AlignHCenter},
        {"DC_Textbox", "DC", 32, true, Qt::AlignHCenter},
        {"MaxMin_Daily_Freq_Textbox", "", 11, true, Qt::AlignHCenter},
        {"Listbox_ListCount_Textbox", "", 11, false, Qt::AlignLeft},
        {"Label12", "1 minute updates.  Some readings change every 5 minutes. ", 13, true,
         Qt::AlignLeft},
        {"Label7", "Failed Updates", 11, true, Qt::AlignHCenter},
        {"Label3", "Net DC MW Load", 16, true, Qt::AlignHCenter},
        {"Label9", "Data Log", 11, false, Qt::AlignLeft},
        {"Label15", "Max/Min Daily Wind %", 11, true, Qt::AlignHCenter},
        {"Label23", "Freqs Outside (59.95,60,05)", 11, true, Qt::AlignHCenter},
        {"Go_Wind_Textbox", "GO WIND!", 24, true, Qt::AlignHCenter},
    };
    for (const auto& c : cases) {
        QWidget* w = Control(c.name);
        QString text;
        Qt::Alignment alignment;
        // A control is read as a line edit first and otherwise must be a label; the ASSERT ends
        // the test on any other type, since text and alignment would be unread.
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            text = edit->text();
            alignment = edit->alignment();
        } else {
            auto* label = qobject_cast<QLabel*>(w);
            ASSERT_NE(label, nullptr) << c.name;
            text = label->text();
            alignment = label->alignment();
        }
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(w->font().pixelSize(), c.pixel_size) << c.name;
        EXPECT_EQ(w->font().bold(), c.bold) << c.name;
        // Only the horizontal bits are compared, so a vertical alignment flag set on the control
        // does not break the check.
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, c.horizontal) << c.name;
    }
    EXPECT_TRUE(Control<QLabel>("Label18")->wordWrap());
    EXPECT_EQ(Control<QGroupBox>("View_Frame")->title(), "View Option");
    EXPECT_TRUE(Control<QRadioButton>("View_Option_0")->isChecked());
    EXPECT_FALSE(Control<QRadioButton>("View_Option_1")->isChecked());
    EXPECT_FALSE(Control<QRadioButton>("View_Option_2")->isChecked());
    for (const char* list : {"Windconds_Save_Listbox", "Tazel_Wind_File_Listbox", "Freq_Listbox",
                             "Freq_Sorted_Listbox"})
        EXPECT_EQ(Control<QListWidget>(list)->count(), 0) << list;
    EXPECT_FALSE(form.windowTitle().isEmpty());
    // Building the window must not start a fetch; in the stderr test, each Timer1_Timer call
    // starts one.
    EXPECT_EQ(fetcher_starts, 0);
}

TEST_F(Form1_Test, OpensWithTheInitialColours) {
    // The expected normal background is read from the application palette for a line edit, so it
    // follows the running style instead of a fixed colour; Window_Background boxes must show this.
    const QColor normal_base = QApplication::palette(Control("Load_Textbox")).color(QPalette::Base);
    struct Case {
        const char* name;
        QPalette::ColorRole role;
        QColor colour;
    } cases[] = {
        {"SUCCESS_Textbox", QPalette::Base, Qt::white},
        {"DC_Textbox", QPalette::Base, Qt::white},
        {"Load_Textbox", QPalette::Base, normal_base},
        {"Wind_Textbox", QPalette::Text, QColor(0, 192, 0)},
        {"Percent_Textbox", QPalette::Text, QColor(0, 192, 0)},
        {"TIME_Textbox", QPalette::Text, Qt::black},
        {"Label5", QPalette::WindowText, Qt::black},
        {"Go_Wind_Textbox", QPalette::Window, QColor(192, 192, 0)},
        {"Go_Wind_Textbox", QPalette::WindowText, QColor(0, 128, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Control(c.name)->palette().color(c.role), c.colour) << c.name;
    // A label paints its Window colour only with autoFillBackground on, so the yellow background
    // of GO WIND! depends on it.
    EXPECT_TRUE(Control<QLabel>("Go_Wind_Textbox")->autoFillBackground());
    EXPECT_TRUE(Control("Go_Wind_Textbox")->isHidden());
}

TEST_F(Form1_Test, UrlBoxHoldsTheFocusWhenTheWindowOpens) {
    form.show();
    QApplication::setActiveWindow(&form);
    // focusWidget reports focus only inside an active window, so the test activates the form and
    // waits before reading it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), Control("Morvish_URL_Textbox"));
}

TEST_F(Form1_Test, EachViewOptionSetsItsOuterWidth) {
    struct Case {
        const char* option;
        int view;
        int outer_pixels;
    } cases[] = {
        {"View_Option_2", 2, 1020},
        {"View_Option_0", 0, 654},
        {"View_Option_1", 1, 815},
        {"View_Option_0", 0, 654},
    };
    form.show();
    // frameGeometry includes the window frame only once the window is on screen, so the widths are
    // checked after it is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const auto& c : cases) {
        auto* option = Control<QRadioButton>(c.option);
        QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
        EXPECT_TRUE(option->isChecked()) << c.option;
        EXPECT_EQ(form.frameGeometry().width(), c.outer_pixels) << c.option;
        EXPECT_EQ(form.height(), 557) << c.option;
        EXPECT_EQ(form.Model().Form.View_Option, c.view) << c.option;
    }
}

TEST_F(Form1_Test, LogoClickTogglesGoWindAndTwoClicksUndoIt) {
    auto* logo = Control("Image1");
    auto* go_wind = Control("Go_Wind_Textbox");
    // Each pass first forces the flag through Render, then two left clicks flip both the label and
    // the model flag and restore them. The second pass ends with GO WIND! shown, which is why the
    // right click below must leave it visible.
    for (bool shown : {false, true}) {
        form.Model().Form.Go_Wind_Visible = shown;
        form.Render();
        ASSERT_EQ(go_wind->isHidden(), !shown);

        QTest::mouseClick(logo, Qt::LeftButton, {}, logo->rect().center());
        EXPECT_EQ(go_wind->isHidden(), shown);
        EXPECT_EQ(form.Model().Form.Go_Wind_Visible, !shown);

        QTest::mouseClick(logo, Qt::LeftButton, {}, logo->rect().center());
        EXPECT_EQ(go_wind->isHidden(), !shown);
        EXPECT_EQ(form.Model().Form.Go_Wind_Visible, shown);
    }
    // A right click is no click.
    QTest::mouseClick(logo, Qt::RightButton, {}, logo->rect().center());
    EXPECT_FALSE(go_wind->isHidden());
}

TEST_F(Form1_Test, RenderShowsTextsColoursVisibilityAndWidth) {
    Form1_Model& m = form.Model().Form;
    const QColor normal_base = QApplication::palette(Control("Freq_Textbox")).color(QPalette::Base);
    m.Freq_Textbox = {"59.972", Red};
    m.SUCCESS_Textbox = {"3", Red};
    m.DC_Textbox = {"-1234", Window_Background};
    m.MaxMin_Daily_Wind_Percent_Textbox = {"12.5 / 40.25", Light_Green};
    m.Day_Time_Textbox.Text = "2026-Dec-13, 14:05, DOY=347";
    m.Minute_Textbox.Text = "5";
    m.Wind_Textbox.Text = "Temp 21\xB0"
                          "C"; // 8-bit page text
    m.Go_Wind_Visible = true;
    m.Failure_Reason = "Type_Mismatch: \"n/a\" is not a number";
    // Narrow_Width gives the same 654 outer pixels as view option 0.
    m.Window_Width = Narrow_Width;
    form.Render();

    EXPECT_EQ(Control<QLineEdit>("Freq_Textbox")->text(), "59.972");
    EXPECT_EQ(Control<QLineEdit>("SUCCESS_Textbox")->text(), "3");
    EXPECT_EQ(Control<QLineEdit>("DC_Textbox")->text(), "-1234");
    EXPECT_EQ(Control<QLineEdit>("Day_Time_Textbox")->text(), "2026-Dec-13, 14:05, DOY=347");
    EXPECT_EQ(Control<QLineEdit>("Minute_Textbox")->text(), "5");
    // The single high byte in the model's text comes out as one character, so Render converts text
    // byte by byte rather than as UTF-8.
    EXPECT_EQ(Control<QLineEdit>("Wind_Textbox")->text(), QString::fromUtf8("Temp 21°C"));
    EXPECT_EQ(Control("Freq_Textbox")->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(Control("SUCCESS_Textbox")->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(Control("DC_Textbox")->palette().color(QPalette::Base), normal_base);
    EXPECT_EQ(Control("MaxMin_Daily_Wind_Percent_Textbox")->palette().color(QPalette::Base),
              QColor(192, 255, 192));
    EXPECT_TRUE(Control("SUCCESS_Textbox")
                    ->toolTip()
                    .endsWith(" last failed update: Type_Mismatch: \"n/a\" is not a number"));
    EXPECT_FALSE(Control("Go_Wind_Textbox")->isHidden());
    EXPECT_EQ(form.frameGeometry().width(), 654);
    EXPECT_EQ(form.height(), 557);

    // Back to the normal look, and the status box's colour changing without its text.
    m.Freq_Textbox.Back_Colour = Window_Background;
    // The status box's text stays "3" while its colour changes, so Render has to compare colour
    // apart from text to repaint it.
    m.SUCCESS_Textbox.Back_Colour = Green;
    m.Failure_Reason.clear();
    m.Window_Width.reset();
    // Widened by hand so that the last check shows Render leaves alone a width the model did not
    // ask for.
    form.resize(1020, 557);
    form.Render();
    EXPECT_EQ(Control("Freq_Textbox")->palette().color(QPalette::Base), normal_base);
    EXPECT_EQ(Control("SUCCESS_Textbox")->palette().color(QPalette::Base), QColor(0, 255, 0));
    EXPECT_EQ(Control<QLineEdit>("SUCCESS_Textbox")->text(), "3");
    EXPECT_TRUE(Control("SUCCESS_Textbox")->toolTip().contains("n/a"))
        << "the last failure stays in view after a processed update";
    EXPECT_EQ(form.width(), 1020) << "no width asked for: the user's view stays";
}

TEST_F(Form1_Test, EachFailedUpdateLeavesOneLineOnStandardError) {
    // No web file yet (counted twice: the load, then the page left empty), then a page whose
    // reading carries a terminal escape, then a good page.
    ::testing::internal::CaptureStderr();
    form.Timer1_Timer();
    dir.Write(Web_File_Name, Fetched_Web_File_Bytes(Url, testing::Page({.Freq = "1\x1b[2J"})));
    form.Timer1_Timer();
    dir.Write(Web_File_Name, Fetched_Web_File_Bytes(Url, testing::Page()));
    form.Timer1_Timer();
    // Tick 1 moves the count from 0 to 2 yet writes one line. Tick 2 fails on the escape byte and
    // makes it 3. Tick 3 reads a good page, writes nothing and leaves the count at 3. Each of the
    // three ticks starts the fetcher once.
    const std::string err = ::testing::internal::GetCapturedStderr();

    ASSERT_EQ(fetcher_starts, 3);
    EXPECT_EQ(Control<QLineEdit>("SUCCESS_Textbox")->text(), "3");
    std::vector<std::string> lines;
    // Splits on newlines; text after the last newline is not counted as a line.
    for (size_t at = 0, end; (end = err.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(err.substr(at, end - at));
    ASSERT_EQ(lines.size(), 2u) << err;
    EXPECT_NE(lines[0].find(" tick 1: failed update 2: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" tick 2: failed update 3: "), std::string::npos) << lines[1];
    // The escape byte must appear written out inside quotes, and the next check makes sure no raw
    // byte is left anywhere in the output.
    EXPECT_NE(lines[1].find("'1\\x1B[2J'"), std::string::npos) << lines[1];
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << "a control byte reached the terminal";
}

TEST_F(Form1_Test, ListsFollowTheModelThroughGrowthEditsAndClears) {
    // Each step is the model's list as a tick may leave it; the widget must show exactly that.
    // The third keeps the size and the last entry, as a reloaded web file of the same length
    // does.
    const std::vector<std::vector<std::string>> steps = {
        {"\"http://h/p\"", "line 1", "\"http://h/p\""},
        {"\"http://h/p\"", "line 1", "\"http://h/p\"", "more"},
        {"\"http://h/p\"", "line 2", "\"http://h/p\"", "more"},
        {},
        {"ERASED"},
        {"60.061 at 14:05\xB1"},
    };
    // The same steps run on both lists, with one model list and one widget for each name.
    for (const char* name : {"Tazel_Wind_File_Listbox", "Windconds_Save_Listbox"}) {
        List_Box& list = std::string(name) == "Tazel_Wind_File_Listbox"
                             ? form.Model().Form.Tazel_Wind_File_Listbox
                             : form.Model().Form.Windconds_Save_Listbox;
        for (const auto& items : steps) {
            list.Items = items;
            form.Render();
            QStringList expected;
            for (const auto& item : items)
                expected << QString::fromLatin1(item);
            // Matching the whole list catches the third step's changed middle entry, which a check
            // of only the count and the last entry would miss.
            EXPECT_EQ(Rows(name), expected) << name << " at " << items.size() << " entries";
        }
    }
}

TEST_F(Form1_Test, ListSelectionFollowsListIndex) {
    Form1_Model& m = form.Model().Form;
    auto* log = Control<QListWidget>("Windconds_Save_Listbox");
    // Forty records with the index moved to each in turn; Render runs once at the end and must
    // select the last.
    for (int i = 0; i < 40; ++i) {
        m.Windconds_Save_Listbox.Add_Item("record " + std::to_string(i));
        m.Windconds_Save_Listbox.List_Index = i;
    }
    form.Render();
    EXPECT_EQ(log->currentRow(), 39);
    EXPECT_TRUE(log->item(39)->isSelected());

    m.Windconds_Save_Listbox.Add_Item("record 40");
    m.Windconds_Save_Listbox.List_Index = 40;
    form.Render();
    EXPECT_EQ(log->currentRow(), 40);
    // Moving the index to row 40 must clear row 39's selection, not add to it.
    EXPECT_FALSE(log->item(39)->isSelected());

    m.Windconds_Save_Listbox.Clear();
    form.Render();
    EXPECT_EQ(log->count(), 0);
    // Clearing the model empties the widget and leaves no current row.
    EXPECT_EQ(log->currentRow(), -1);

    m.Freq_Sorted_Listbox.Add_Item("60.061, 14:05");
    m.Freq_Sorted_Listbox.Add_Item("59.941, 09:12");
    form.Render();
    // Entries were added out of order but come out sorted, and with no index set, no row is
    // current.
    EXPECT_EQ(Rows("Freq_Sorted_Listbox"), (QStringList{"59.941, 09:12", "60.061, 14:05"}));
    EXPECT_EQ(Control<QListWidget>("Freq_Sorted_Listbox")->currentRow(), -1);
}

} // namespace
} // namespace tazel
