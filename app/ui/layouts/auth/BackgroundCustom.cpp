#include "ui/layouts/auth/BackgroundCustom.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Breakpoints.h"
#include "ui/theme/WindowWidthWatcher.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace {
const QString horizontalLogo = QStringLiteral(":/assets/images/Logo-horizontal.png");
const QString verticalLogo = QStringLiteral(":/assets/images/Logo-vertical.png");
// These match the card in AuthDesktopBody: 600 is half the wide card and the full width of the
// other one, and 700 is the card's height.
constexpr int panelWidth = 600;
constexpr int tallHeight = 700;
constexpr int bandHeight = 110;
constexpr int logoSideSpace = 50;
} // namespace

BackgroundCustom::BackgroundCustom(QWidget* parent) : QWidget(parent), m_watcher(new WindowWidthWatcher(this))
{
    setObjectName(QStringLiteral("BackgroundCustom"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(logoSideSpace, 0, logoSideSpace, 0);
    m_logo = new QLabel(this);
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setAttribute(Qt::WA_TranslucentBackground);
    row->addWidget(m_logo, 1, Qt::AlignCenter);
    connect(m_watcher, &WindowWidthWatcher::windowWidthChanged, this, &BackgroundCustom::follow);
    follow(m_watcher->windowWidth());
}

void BackgroundCustom::follow(int windowWidth)
{
    // The comparisons are strict, so a width equal to a breakpoint takes the smaller form.
    const bool wide = windowWidth > Breakpoints::wideWidth;
    const bool desktop = windowWidth > Breakpoints::narrowWidth;
    const QString path = wide ? horizontalLogo : verticalLogo;
    if (wide) {
        setFixedSize(panelWidth, tallHeight);
    } else if (desktop) {
        setFixedSize(panelWidth, bandHeight);
    } else {
        // As wide as the window: the narrow body gives it the whole row.
        setMinimumWidth(0);
        // Lifts the 600 px maximum that an earlier setFixedSize() leaves behind.
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(bandHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Both smaller forms use the same logo, so moving between them only resizes the panel.
    if (path != m_logoPath) {
        m_logoPath = path;
        // Read by Qt's own PNG reader: left to guess, the reader first loads every image plugin
        // to ask each whether it knows the file, and this runs on the way to the first frame.
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        const QPixmap source = QPixmap::fromImage(reader.read());
        QPixmap scaled;
        // If the read fails, `scaled` stays null and the label shows no logo. Otherwise 400 px
        // fits the 500 px left between the side margins, and 60 px fits the 110 px band.
        if (!source.isNull()) {
            scaled = wide ? source.scaledToWidth(400, Qt::SmoothTransformation)
                          : source.scaledToHeight(60, Qt::SmoothTransformation);
        }
        m_logo->setPixmap(scaled);
    }
}

void BackgroundCustom::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    const QColor stops[] = {AppColors::skyLight(), AppColors::skyMid(), AppColors::skyBlue(), AppColors::skyDeep(),
                            AppColors::skyDeepest()};
    constexpr int count = int(std::size(stops));
    for (int i = 0; i < count; ++i)
        gradient.setColorAt(qreal(i) / (count - 1), stops[i]);
    p.fillRect(rect(), gradient);
}
