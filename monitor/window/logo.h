// Image1: the monitor's logo, a wind turbine over a sine wave, drawn at any size so it always
// fills its control.
#pragma once

#include <QWidget>
#include <functional>

namespace tazel {

class Logo_Picture : public QWidget {
public:
    explicit Logo_Picture(std::function<void()> on_click, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> on_click_;
    bool pressed_ = false;
};

} // namespace tazel
