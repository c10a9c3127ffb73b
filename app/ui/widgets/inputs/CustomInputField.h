#pragma once

#include "ui/widgets/inputs/InputDecoration.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

// A one-line form field in the shared look: an outlined box with the label floating on its top
// edge, a leading icon, the hint while empty, and the validation message below the box.
//
// Forms give it a validator (text in, message out; an empty message means valid) and call
// validate() on submit; with setAutoValidate(true) it also re-checks on every edit, as fields
// that validate on the spot do. The QLineEdit is exposed for echo mode, input masks, length
// limits and its signals.
class CustomInputField : public QWidget {
    Q_OBJECT
public:
    using Validator = std::function<QString(const QString& text)>;

    static constexpr int boxHeight = 56;
    static constexpr int iconSize = 24;

    explicit CustomInputField(const InputDecoration& decoration, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);
    InputDecoration decoration() const { return m_decoration; }

    void setValidator(Validator validator);
    // Runs the validator (if any), shows or clears its message and says whether the text is valid.
    bool validate();
    void setAutoValidate(bool on);
    // Shows `message` below the field (empty clears it), independent of the validator.
    void setErrorText(const QString& message);
    QString errorText() const { return m_error; }
    bool hasError() const { return !m_error.isEmpty(); }

    // A widget at the end of the box, e.g. the show-password eye button.
    void setTrailingWidget(QWidget* widget);
    QWidget* trailingWidget() const { return m_trailing; }

    // The outline colour for the current state (enabled, focus, error).
    QColor outlineColor() const;
    // The outline's width: thicker while the field holds the keyboard focus.
    int outlineWidth() const;
    // The box the outline is drawn around, in this widget's coordinates.
    QRect boxRect() const;

Q_SIGNALS:
    void textChanged(const QString& text);
    void returnPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int labelHeight() const;

    InputDecoration m_decoration;
    QWidget* m_box;
    QLabel* m_icon = nullptr;
    QLineEdit* m_edit;
    QWidget* m_trailing = nullptr;
    QLabel* m_errorLabel;
    Validator m_validator;
    QString m_error;
    bool m_autoValidate = false;
};
