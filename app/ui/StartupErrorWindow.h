#pragma once

#include <QDialog>

// The small window shown instead of the application when start-up stops early: it says that
// the program could not start and why (the start-up error's own text), with one button to close.
class StartupErrorWindow : public QDialog {
    Q_OBJECT
public:
    explicit StartupErrorWindow(const QString& reason, QWidget* parent = nullptr);

    QString reason() const { return m_reason; }

    static QString headingText() { return QStringLiteral("No se pudo iniciar la aplicación"); }

private:
    QString m_reason;
};
