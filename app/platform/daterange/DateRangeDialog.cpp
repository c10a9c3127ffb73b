#include "platform/daterange/DateRangeDialog.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace {

// The application speaks English (United States) to the toolkit; the calendar follows it.
QLocale calendarLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QString dayText(QDate day, const QString& placeholder)
{
    // An invalid date stands for "not chosen yet" and gives the placeholder.
    return day.isValid() ? calendarLocale().toString(day, QStringLiteral("MMM d, yyyy")) : placeholder;
}

} // namespace

DateRangeDialog::DateRangeDialog(QDate firstDate, QDate lastDate, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DateRangeDialog"));
    setWindowTitle(QStringLiteral("Select range"));
    setModal(true);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("DateRangeHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_title = new QLabel(QStringLiteral("SELECT RANGE"), m_header);
    m_rangeText = new QLabel(m_header);
    m_rangeText->setObjectName(QStringLiteral("DateRangeText"));
    auto* headerLayout = new QVBoxLayout(m_header);
    headerLayout->setContentsMargins(24, 16, 24, 16);
    headerLayout->setSpacing(8);
    headerLayout->addWidget(m_title);
    headerLayout->addWidget(m_rangeText);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setLocale(calendarLocale());
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    m_calendar->setDateRange(firstDate, lastDate);
    // This only decides which month and day the calendar opens on; m_start stays unset, so Save
    // still waits for a click. Today is pulled into the bounds: if they end on 31 December of a
    // past year, that day is selected. qBound needs firstDate to be no later than lastDate.
    m_calendar->setSelectedDate(qBound(firstDate, QDate::currentDate(), lastDate));
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateRangeDialog::chooseDay);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    for (QPushButton* button : {m_cancel, m_save}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // QDialog makes its push buttons auto-default, which would let Enter press one of them;
        // this turns that off.
        button->setAutoDefault(false);
    }
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &DateRangeDialog::save);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 8, 16, 16);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_calendar, 1);
    layout->addLayout(buttons);
    setMinimumSize(360, 440);

    // The first pass fills in the placeholders and disables Save. It must come last, as it touches
    // the labels, the calendar and the button.
    refresh();
}

void DateRangeDialog::setLook(const DateRangeLook& look)
{
    m_look = look;
    refresh();
}

QDate DateRangeDialog::firstDate() const
{
    return m_calendar->minimumDate();
}

QDate DateRangeDialog::lastDate() const
{
    return m_calendar->maximumDate();
}

std::optional<DateRange> DateRangeDialog::selectedRange() const
{
    if (!m_start.isValid())
        return std::nullopt;
    // With only a start day the range begins and ends on it, so callers never get an invalid end.
    return DateRange{m_start, m_end.isValid() ? m_end : m_start};
}

void DateRangeDialog::chooseDay(QDate day)
{
    if (!day.isValid() || day < firstDate() || day > lastDate())
        return;
    // A click starts a new range when there is no start, when the range is already complete, or
    // when the day lies before the start. Clicking 10, then 14 gives 10 to 14; a further click on
    // 12 finds the end set and begins again at 12. Clicking 10 twice gives the one-day range 10 to
    // 10.
    if (!m_start.isValid() || m_end.isValid() || day < m_start) {
        m_start = day;
        m_end = QDate();
    } else {
        m_end = day;
    }
    refresh();
}

void DateRangeDialog::save()
{
    const std::optional<DateRange> range = selectedRange();
    if (!range)
        return;
    // The range was copied above, so it no longer depends on the dialog's state. Listeners of
    // rangeSelected run after accept() and find the dialog already closed.
    accept();
    Q_EMIT rangeSelected(*range);
}

void DateRangeDialog::refresh()
{
    setStyleSheet(m_look.styleSheet);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(9);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    QFont rangeFont = m_rangeText->font();
    rangeFont.setPointSizeF(16);
    m_rangeText->setFont(rangeFont);
    m_rangeText->setText(dayText(m_start, QStringLiteral("Start Date")) + QStringLiteral(" – ") +
                         dayText(m_end, QStringLiteral("End Date")));

    // Paint the chosen days: the ends in the accent colour, the days between in a light tint.
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    if (m_start.isValid()) {
        QColor tint = m_look.accent;
        tint.setAlphaF(0.2);
        QTextCharFormat between;
        between.setBackground(tint);
        const QDate last = m_end.isValid() ? m_end : m_start;
        for (QDate day = m_start.addDays(1); day < last; day = day.addDays(1))
            m_calendar->setDateTextFormat(day, between);
        QTextCharFormat edge;
        edge.setBackground(m_look.accent);
        edge.setForeground(m_look.onAccent);
        edge.setFontWeight(QFont::Bold);
        m_calendar->setDateTextFormat(m_start, edge);
        m_calendar->setDateTextFormat(last, edge);
    }
    QPalette palette = m_calendar->palette();
    palette.setColor(QPalette::Highlight, m_look.accent);
    palette.setColor(QPalette::HighlightedText, m_look.onAccent);
    m_calendar->setPalette(palette);
    m_save->setEnabled(m_start.isValid());
}
