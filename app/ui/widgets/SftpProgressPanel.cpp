#include "ui/widgets/SftpProgressPanel.h"

#include "ui/theme/StyleSheets.h"
#include "ui/widgets/labels/TransferNameLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

SftpProgressPanel::SftpProgressPanel(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(10, 4, 10, 4);
    m_layout->setSpacing(2);
    hide();
}

int SftpProgressPanel::start(const QString& what, std::function<void()> cancel)
{
    const int id = m_nextId++;
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    column->addLayout(line);
    Row row{what, box, new TransferNameLabel(box), new QLabel(box), new QProgressBar(box), nullptr};
    box->setStyleSheet(StyleSheets::transferLine());
    // The name gives way when room is short; the figures keep their whole width right after it.
    row.label->setObjectName(QStringLiteral("transferName"));
    row.figures->setObjectName(QStringLiteral("transferFigures"));
    row.figures->setTextFormat(Qt::PlainText);
    row.figures->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    line->addWidget(row.label);
    line->addWidget(row.figures);
    line->addStretch(1);
    if (cancel) {
        row.cancel = new QToolButton(box);
        row.cancel->setObjectName(QStringLiteral("transferCancel"));
        row.cancel->setText(QStringLiteral("Cancelar"));
        row.cancel->setToolTip(QStringLiteral("Cancelar la transferencia"));
        row.cancel->setCursor(Qt::PointingHandCursor);
        row.cancel->setStyleSheet(StyleSheets::transferCancel());
        line->addWidget(row.cancel);
        QToolButton* button = row.cancel;
        connect(button, &QToolButton::clicked, this, [button, cancel = std::move(cancel)] {
            // Once: the transfer ends (and removes its partial file) in its own time.
            button->setEnabled(false);
            button->setText(QStringLiteral("Cancelando…"));
            cancel();
        });
    }
    row.bar->setTextVisible(false);
    row.bar->setMaximumHeight(6);
    column->addWidget(row.bar);
    m_layout->addWidget(box);
    refresh(row);
    m_rows.insert(id, row);
    show();
    return id;
}

void SftpProgressPanel::update(int id, qint64 done, qint64 total)
{
    auto it = m_rows.find(id);
    if (it == m_rows.end())
        return;
    it->done = done;
    it->total = total;
    refresh(*it);
}

void SftpProgressPanel::rename(int id, const QString& what)
{
    auto it = m_rows.find(id);
    if (it == m_rows.end())
        return;
    it->what = what;
    it->done = 0;
    it->total = 0;
    refresh(*it);
}

void SftpProgressPanel::finish(int id)
{
    const Row row = m_rows.take(id);
    if (!row.box)
        return;
    row.box->hide();
    row.box->deleteLater();
    if (m_rows.isEmpty())
        hide();
}

QStringList SftpProgressPanel::lines() const
{
    QStringList result;
    for (const Row& row : m_rows)
        result << row.what + QStringLiteral(": ") + figuresText(row);
    return result;
}

QStringList SftpProgressPanel::shownLines() const
{
    QStringList result;
    for (const Row& row : m_rows)
        result << row.label->text() + QLatin1Char(' ') + row.figures->text();
    return result;
}

QString SftpProgressPanel::formatBytes(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString SftpProgressPanel::figuresText(const Row& row)
{
    QString text = formatBytes(row.done);
    if (row.total > 0)
        text += QStringLiteral(" de ") + formatBytes(row.total) +
                QStringLiteral(" (%1 %)").arg(int(row.done * 100 / row.total));
    return text;
}

void SftpProgressPanel::refresh(Row& row)
{
    if (row.total > 0) {
        // The bar counts in KiB so files beyond 2 GB still fit its int range.
        row.bar->setRange(0, int(row.total / 1024) + 1);
        row.bar->setValue(int(row.done / 1024));
    } else {
        row.bar->setRange(0, 0);
    }
    row.figures->setText(figuresText(row));
    row.label->setWhole(row.what);
}
