#pragma once

#include <QLabel>

// What a transfer's line says it moves ("Transfiriendo informe.pdf (lectura)"), followed by ":".
// It asks for room for the whole text but gives way down to "…:", shortening the text in its
// middle so that the start (the kind of transfer) and the end (its phase) stay; text() is what
// is shown, whole() what was given.
class TransferNameLabel : public QLabel {
    Q_OBJECT
public:
    explicit TransferNameLabel(QWidget* parent = nullptr);

    void setWhole(const QString& what);
    const QString& whole() const { return m_whole; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    int widthOf(const QString& text) const;

    QString m_whole;
};
