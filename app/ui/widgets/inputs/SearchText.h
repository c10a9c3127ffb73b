#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

// The search box of the users page: a white rounded box with a magnifier and the hint "Buscar".
// Its border turns blue while the pointer is over it or the field has the focus (whichever
// happened last decides). Every change of the text is reported at once, whole, with no delay
// and no minimum length.
class SearchText : public QWidget {
    Q_OBJECT
public:
    explicit SearchText(std::function<void(const QString&)> onTextChanged, QWidget* parent = nullptr);

    bool highlighted() const { return m_highlighted; }
    QLineEdit* lineEdit() const { return m_edit; }
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHighlighted(bool on);

    std::function<void(const QString&)> m_onTextChanged;
    QLineEdit* m_edit;
    bool m_highlighted = false;
};
