#pragma once

#include <QLabel>

// The side menu's header: the vertical logo, 200 px wide, centred.
class Logo : public QLabel {
    Q_OBJECT
public:
    static constexpr int logoWidth = 200;

    explicit Logo(QWidget* parent = nullptr);
};
