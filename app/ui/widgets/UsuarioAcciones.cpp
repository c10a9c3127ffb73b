#include "ui/widgets/UsuarioAcciones.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/IconFont.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

constexpr char32_t glyphPencil = 0xF303;
constexpr char32_t glyphShield = 0xF3ED;
constexpr char32_t glyphTrash = 0xF2ED;

QToolButton* iconButton(char32_t glyph, const QColor& color, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(IconFont::icon(glyph, color));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(36, 36);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

UsuarioAcciones::UsuarioAcciones(const UsuarioRow& row, QWidget* parent) : QWidget(parent)
{
    QColor green = AppColors::privilegeGreen();
    green.setAlphaF(0.8);
    QColor red = AppColors::noticeRed();
    red.setAlphaF(0.8);
    m_edit = iconButton(glyphPencil, AppColors::linkGrey(), QStringLiteral("Editar"), this);
    m_privilege = iconButton(glyphShield, green, QStringLiteral("Privilegiar"), this);
    m_switch = iconButton(glyphTrash, red, QStringLiteral("Eliminar"), this);

    QSizePolicy keepPlace = m_privilege->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_privilege->setSizePolicy(keepPlace);
    m_privilege->setVisible(row.puedePrivilegiar);

    const UsuarioRef usuario = row.usuario;
    connect(m_edit, &QToolButton::clicked, this, [this, usuario] { Q_EMIT editar(usuario); });
    connect(m_privilege, &QToolButton::clicked, this, [this, usuario] { Q_EMIT privilegiar(usuario); });
    connect(m_switch, &QToolButton::clicked, this, [this, usuario] { Q_EMIT eliminar(usuario); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    layout->addWidget(m_edit);
    layout->addWidget(m_privilege);
    layout->addWidget(m_switch);
    layout->addStretch(1);
}
