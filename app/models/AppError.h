#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

// A failure that carries the text the user reads. Futures of the backend client fail with one of
// its subclasses (ApiError for requests, RecordError for answers that cannot be read), so a
// caller that only wants the text handles `const AppError&` and shows `text()` unchanged.
class AppError : public QException {
public:
    explicit AppError(QString text);

    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_what.constData(); }

    void raise() const override { throw *this; }
    AppError* clone() const override { return new AppError(*this); }

private:
    QString m_text;
    QByteArray m_what;
};
