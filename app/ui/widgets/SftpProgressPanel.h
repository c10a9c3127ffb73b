#pragma once

#include <QMap>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QToolButton;
class TransferNameLabel;
class QVBoxLayout;

// The running uploads, downloads and transfers of one browser, each as a line "what: done of
// total" with a bar, so a long transfer visibly moves, and a "Cancelar" button when the transfer
// can be stopped. Hidden while nothing runs. In a narrow pane the "what" (the file's name) gives
// way, ending in "…" in its middle, and the figures are always shown whole.
class SftpProgressPanel : public QWidget {
    Q_OBJECT
public:
    explicit SftpProgressPanel(QWidget* parent = nullptr);

    // Returns the id to update and finish the line with. With `cancel`, the line offers a button
    // that runs it once; the line stays until the transfer finishes (its cleanup included).
    int start(const QString& what, std::function<void()> cancel = {});
    void update(int id, qint64 done, qint64 total);
    void rename(int id, const QString& what);
    void finish(int id);

    int runningCount() const { return int(m_rows.size()); }
    // The text of every running line, for the tour and the tests.
    QStringList lines() const;
    // The same lines as they are shown in the room they have now (the name perhaps elided).
    QStringList shownLines() const;

    static QString formatBytes(qint64 bytes);

private:
    struct Row {
        QString what;
        QWidget* box;
        // The name part, shortened to its room, and the figures beside it, never cut.
        TransferNameLabel* label;
        QLabel* figures;
        QProgressBar* bar;
        QToolButton* cancel;
        qint64 done = 0;
        qint64 total = 0;
    };
    void refresh(Row& row);
    static QString figuresText(const Row& row);

    QVBoxLayout* m_layout;
    QMap<int, Row> m_rows;
    int m_nextId = 1;
};
