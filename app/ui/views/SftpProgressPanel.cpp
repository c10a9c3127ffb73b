/*
 * Shows a label and a thin bar for each transfer under way, and hides itself when the last one
 * finishes. start() hands out the id by which update(), rename() and finish() find the row again;
 * an id that is no longer there is ignored. refresh() turns a row's stored byte counts into its
 * text and bar.
 */
#include "ui/views/SftpProgressPanel.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

SftpProgressPanel::SftpProgressPanel(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(10, 4, 10, 4);
    m_layout->setSpacing(2);
    hide();
}

int SftpProgressPanel::start(const QString& what)
{
    const int id = m_nextId++;
    Row row{what, new QLabel(this), new QProgressBar(this)};
    row.label->setStyleSheet(QStringLiteral("color: #424242; font-size: 12px;"));
    row.bar->setTextVisible(false);
    row.bar->setMaximumHeight(6);
    m_layout->addWidget(row.label);
    m_layout->addWidget(row.bar);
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
    // take() gives a default Row for an unknown id, recognised by its null label, so finishing
    // twice does nothing.
    const Row row = m_rows.take(id);
    if (!row.label)
        return;
    row.label->deleteLater();
    row.bar->deleteLater();
    if (m_rows.isEmpty())
        hide();
}

QStringList SftpProgressPanel::lines() const
{
    QStringList result;
    for (const Row& row : m_rows)
        result << row.label->text();
    return result;
}

QString SftpProgressPanel::formatBytes(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

void SftpProgressPanel::refresh(Row& row)
{
    QString text = row.what + QStringLiteral(": ") + formatBytes(row.done);
    if (row.total > 0) {
        text += QStringLiteral(" de ") + formatBytes(row.total) +
                QStringLiteral(" (%1 %)").arg(int(row.done * 100 / row.total));
        // The bar counts in KiB so files beyond 2 GB still fit its int range.
        row.bar->setRange(0, int(row.total / 1024) + 1);
        // With 512 KiB done of 1 MiB the text says 50 % and the bar stands at 512 in 0..1025; the
        // added 1 keeps a total below 1 KiB from giving the range 0..0.
        row.bar->setValue(int(row.done / 1024));
    } else {
        // A range of 0..0 makes QProgressBar show a busy bar while the total is unknown.
        row.bar->setRange(0, 0);
    }
    row.label->setText(text);
}
