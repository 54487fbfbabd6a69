// Form1, the monitor's one window: a fixed layout in twips, the view of the update cycle's
// Form1_Model, and the source of the two inputs a user can give (the URL box and the
// failed-update count box).
#pragma once

#include "monitor.h"
#include "page_health.h"
#include "tick_runner.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTimer;

namespace tazel {

class Form1 : public QWidget {
    Q_OBJECT

public:
    Form1(std::filesystem::path work_dir, Monitor::Fetcher_Starter start_fetcher,
          const std::string& url, QWidget* parent = nullptr);
    ~Form1() override;

    Monitor& Model() { return monitor_; }
    // The page's notices in force after the last tick.
    const Page_Health& Health() const { return runner_.Health(); }

    // Run after every tick that returned normally, once the window shows it, with what the tick
    // did: how the feeds (and whatever else follows the updates) learn of them without the
    // window knowing them.
    using After_Tick = std::function<void(const Tick_Outcome&, const Monitor&, QWidget&)>;
    void Set_After_Tick(After_Tick hook) { after_tick_ = std::move(hook); }
    // A line the status box's tooltip keeps for as long as the monitor runs.
    void Add_Standing_Notice(const QString& line) { standing_notices_ << line; }
    // Lines the tooltip asks for at every render, for what changes between ticks (a feed's
    // connection).
    using Changing_Notices = std::function<QStringList()>;
    void Set_Changing_Notices(Changing_Notices notices) { changing_notices_ = std::move(notices); }

    // Shows Model().Form in the controls, touching only those whose content changed, and
    // applies the outer width the cycle asked for, if any.
    void Render();

    void Timer1_Timer();
    void View_Option_Click();
    void Image1_Click();
    void Form_QueryUnload();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Text_Binding {
        const Text_Box* box;
        QLineEdit* edit;
        Colour shown_colour;
    };
    struct List_Binding {
        const List_Box* list;
        QListWidget* widget;
        std::vector<std::string> shown; // what the widget holds, to compare without Qt strings
        int shown_index = -1;
    };

    void Fit_First_Layout();
    void Build_Controls();
    void Connect_Handlers();
    void Show_Text_Box(Text_Binding& b);
    void Show_List(List_Binding& b);
    void Set_Outer_Width(int twips);
    void Stop_With_Message(const std::string& message);
    void Report_Failed_Update(const Tick_Outcome& tick) const;
    void After_Run(const Tick_Outcome& tick, const std::vector<Notice_Change>& notices);

    Monitor monitor_;
    Tick_Runner runner_{monitor_};
    QString last_failure_;
    QStringList standing_notices_;
    Changing_Notices changing_notices_;
    After_Tick after_tick_;

    QTimer* Timer1 = nullptr;
    QLineEdit* SUCCESS_Textbox = nullptr;
    QLineEdit* Morvish_URL_Textbox = nullptr;
    QLabel* Go_Wind_Textbox = nullptr;
    QWidget* Image1 = nullptr;
    QGroupBox* View_Frame = nullptr;
    QRadioButton* View_Option[3] = {};

    std::vector<Text_Binding> text_boxes_;
    std::vector<List_Binding> lists_;
};

} // namespace tazel
