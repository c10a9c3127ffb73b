/*
 * Shows a sheet at the bottom of the window for editing an account's name and sends the result to
 * the provider. open() creates the barrier, computes the sheet's resting place with panelRect()
 * and animates it up from below the window. The field copies each edit into m_nombre, which is
 * what save() sends. placePanel() uses the same panelRect(), so the sheet keeps its place when the
 * barrier is laid out again, even during the rise.
 */
#include "ui/dialogs/UsuarioModal.h"

#include "models/AppError.h"
#include "services/NotificationsService.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/FocusMark.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/buttons/CustomFilledButton.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/inputs/CustomInputs.h"
#include "ui/widgets/labels/CustomLabels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char32_t glyphIdBadge = 0xF2C1;
constexpr char32_t glyphXmark = 0xF00D;
constexpr int topRadius = 20;

// White at the given opacity, from 0 to 1, so that the blue of the sheet shows through the field's
// parts.
QColor white(qreal opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(opacity);
    return color;
}

// The sheet's own surface: blue, rounded at the top only.
class SheetPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Traces the outline clockwise from the bottom left. Qt measures arc angles counter-clockwise
    // from three o'clock, so the left corner starts at 180 and sweeps -90 to the top, and the
    // right one starts at 90 and sweeps -90 to the side. The areas outside the two arcs are not
    // painted, which leaves the barrier visible there.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const QRectF area = rect();
        shape.moveTo(area.bottomLeft());
        shape.lineTo(area.left(), area.top() + topRadius);
        shape.arcTo(QRectF(area.left(), area.top(), 2 * topRadius, 2 * topRadius), 180, -90);
        shape.lineTo(area.right() - topRadius, area.top());
        shape.arcTo(QRectF(area.right() - 2 * topRadius, area.top(), 2 * topRadius, 2 * topRadius), 90, -90);
        shape.lineTo(area.bottomRight());
        shape.closeSubpath();
        painter.fillPath(shape, AppColors::userPanelBlue());
    }
};

} // namespace

// The shadow is shifted two pixels upwards, towards the sheet's free edge, and uses the same
// corner radius as the sheet. The id and name are copied, so `usuario` is not needed after
// construction.
UsuarioModal::UsuarioModal(UsuariosSistemaProvider& usuarios, const UsuarioT& usuario, QWidget* window)
    : ModalBarrier(window, BoxShadow(AppColors::userEditorShadow(), QPointF(0, -2), 16, 0, topRadius)),
      m_usuarios(usuarios), m_id(usuario._id), m_nombre(usuario.nombre)
{
    setObjectName(QStringLiteral("UsuarioModal"));

    auto* sheet = new SheetPanel(this);
    sheet->setObjectName(QStringLiteral("UsuarioModalPanel"));

    m_header = new QLabel(usuario.nombre, sheet);
    m_header->setObjectName(QStringLiteral("UsuarioModalHeader"));
    CustomLabels::h1().withColor(Qt::white).applyTo(m_header);
    // Ignored makes the layout disregard the width of the text, so a long name cannot push the
    // close button out of the sheet.
    m_header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_close = new QToolButton(sheet);
    m_close->setIcon(IconFont::icon(glyphXmark, Qt::white));
    m_close->setIconSize(QSize(24, 24));
    m_close->setAutoRaise(true);
    m_close->setStyleSheet(FocusMark::iconButtonRule(Qt::white));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setToolTip(QStringLiteral("Cerrar"));
    connect(m_close, &QToolButton::clicked, this, &UsuarioModal::dismiss);
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(m_header, 1);
    headerRow->addWidget(m_close);

    InputDecoration decoration = CustomInputs::loginInputDecoration(QStringLiteral("Nombre de la usuario"),
                                                                    glyphIdBadge, QStringLiteral("nombre"));
    decoration.fillColor = white(0.24);
    decoration.hintColor = white(0.6);
    decoration.labelColor = white(0.7);
    decoration.textColor = Qt::white;
    m_field = new CustomInputField(decoration, sheet);
    m_field->setText(m_nombre);
    // Keeps m_nombre equal to the field from here on. It already holds the text set above, so
    // saving without an edit sends the name as it was.
    connect(m_field, &CustomInputField::textChanged, this, [this](const QString& text) { m_nombre = text; });
    connect(m_field, &CustomInputField::returnPressed, this, &UsuarioModal::save);

    m_save = new CustomFilledButton(QStringLiteral("Guardar"), char32_t(0), sheet);
    m_save->setOnPressed([this] { save(); });

    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(30, 20, 30, 20);
    column->setSpacing(0);
    column->addLayout(headerRow);
    // This stretch and the equal one after the field share the spare height and keep the field
    // midway between header and button.
    column->addStretch(1);
    column->addWidget(m_field);
    column->addStretch(1);
    column->addWidget(m_save);

    // Only set up here; open() supplies the start and end points and starts it.
    m_rise = new QPropertyAnimation(sheet, "pos", this);
    m_rise->setDuration(riseMs);
    m_rise->setEasingCurve(QEasingCurve::OutCubic);
    // The barrier paints the sheet's shadow, so it follows the sheet while it rises.
    connect(m_rise, &QPropertyAnimation::valueChanged, this, [this] { update(); });

    // Comes last because placePanel() reads m_rise, which must exist before a panel can be placed.
    setPanel(sheet);
}

UsuarioModal* UsuarioModal::open(QWidget* page, UsuariosSistemaProvider& usuarios, const UsuarioT& usuario)
{
    // The barrier covers the whole top-level window, not only the page that asked.
    auto* modal = new UsuarioModal(usuarios, usuario, page->window());
    modal->show();
    modal->raise();
    // The sheet rises from below the window's bottom edge to its place.
    const QRect target = modal->panelRect();
    // In a 1200 x 800 barrier the target is (350, 450), so the sheet travels from (350, 800), just
    // out of sight, to (350, 450).
    modal->m_rise->setStartValue(QPoint(target.x(), modal->height()));
    modal->m_rise->setEndValue(target.topLeft());
    // Puts the sheet at the start point straight away, so it is not seen at its resting place
    // first.
    modal->panel()->move(target.x(), modal->height());
    modal->m_rise->start();
    modal->m_field->setFocus();
    return modal;
}

// Centred and flush with the bottom edge, shrinking when there is less room than the wanted size:
// a barrier 400 wide and 300 high gives a sheet of 400 x 300 at (0, 0).
QRect UsuarioModal::panelRect() const
{
    const int w = qMin(panelWidth, width());
    const int h = qMin(panelHeight, height());
    return QRect((width() - w) / 2, height() - h, w, h);
}

// Reached from the button and from Enter in the field. It returns at once; the sheet stays open
// until the provider answers.
void UsuarioModal::save()
{
    QPointer<UsuarioModal> self(this);
    // A copy, so the success notice names what was sent even if the field is edited before the
    // answer arrives.
    const QString nombre = m_nombre;
    // The provider outlives the sheet: the outcome is reported even if the sheet was closed.
    m_usuarios.actualizarUsuario(m_id, nombre)
        .then(&m_usuarios,
              [self, nombre] {
                  NotificationsService::showSnackbar(nombre + QStringLiteral(" Actualizado!"));
                  if (self)
                      self->dismiss();
              })
        .onFailed(&m_usuarios, [self](const AppError& error) {
            if (self)
                self->dismiss();
            NotificationsService::showSnackbarError(error.text());
        });
}

// During the rise only the end point is changed, since moving the sheet directly would be
// overridden by the animation's next step. Otherwise the sheet goes to its place at once. The size
// is applied in both cases.
void UsuarioModal::placePanel()
{
    const QRect target = panelRect();
    panel()->resize(target.size());
    if (m_rise->state() == QAbstractAnimation::Running)
        m_rise->setEndValue(target.topLeft());
    else
        panel()->move(target.topLeft());
}
