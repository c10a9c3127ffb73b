// The packaged drawings: both logos on the blue panels they are made for, and the five host
// icons tinted the way the host card shows them.
#include "TourScene.h"

#include "ui/theme/AppColors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>

namespace {

class AssetsBoard : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QLinearGradient panel(0, 0, 0, 330);
        const QColor stops[] = {QColor(0x4F, 0xBF, 0xFF), QColor(0x2F, 0x95, 0xFC), QColor(0x0A, 0x7D, 0xF3),
                                QColor(0x0C, 0x6E, 0xF6), QColor(0x07, 0x4E, 0xF5)};
        for (int i = 0; i < 5; ++i)
            panel.setColorAt(i / 4.0, stops[i]);
        p.fillRect(QRect(0, 0, width(), 330), panel);

        // Horizontal logo 400 px wide; vertical logo 60 px high and 200 px wide (side menu).
        const QPixmap horizontal(QStringLiteral(":/assets/images/Logo-horizontal.png"));
        const QPixmap vertical(QStringLiteral(":/assets/images/Logo-vertical.png"));
        if (!horizontal.isNull())
            p.drawPixmap(QRectF(30, 30, 400, 400.0 * horizontal.height() / horizontal.width()), horizontal,
                         horizontal.rect());
        if (!vertical.isNull()) {
            p.drawPixmap(QRectF(30, 180, 60.0 * vertical.width() / vertical.height(), 60), vertical, vertical.rect());
            p.fillRect(QRect(width() - 250, 0, 250, 330), AppColors::brandBlue());
            p.drawPixmap(QRectF(width() - 225, 30, 200, 200.0 * vertical.height() / vertical.width()), vertical,
                         vertical.rect());
        }

        // Host icons at 60 px, tinted in the accent blue, on white.
        p.fillRect(QRect(0, 330, width(), height() - 330), Qt::white);
        const char* names[] = {"sound_file", "server", "excel_file", "windows", "ubuntu"};
        int x = 30;
        for (const char* name : names) {
            QSvgRenderer svg(QStringLiteral(":/assets/icons/%1.svg").arg(QString::fromLatin1(name)));
            QPixmap icon(60, 60);
            icon.fill(Qt::transparent);
            {
                QPainter ip(&icon);
                ip.setRenderHint(QPainter::Antialiasing);
                svg.render(&ip);
                ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
                ip.fillRect(icon.rect(), AppColors::accentBlue());
            }
            p.drawPixmap(x, 360, icon);
            x += 90;
        }
    }
};

TourSceneRegistrar assets({
    .name = QStringLiteral("assets-logos-and-icons"),
    .build = [](QSize) -> QWidget* { return new AssetsBoard; },
    .widths = {1000},
    .height = 460,
});

} // namespace
