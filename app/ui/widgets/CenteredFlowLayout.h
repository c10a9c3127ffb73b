#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right in lines that wrap when the next item would not fit, each line
// centred in the available width. Items keep their size hint, so the width of the container alone
// decides how many share a line (the hosts page has no fixed column count).
class CenteredFlowLayout : public QLayout {
public:
    explicit CenteredFlowLayout(QWidget* parent = nullptr, int spacing = 10);
    ~CenteredFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items inside `rect` (only measures when `apply` is false); returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_gap;
};
