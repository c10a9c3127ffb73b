#include "ui/widgets/VirtualKeyboardView.h"

#include "services/VirtualKeyboard.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/StyleSheets.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

QPushButton* toggle(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // Checked state is drawn from the keyboard's flag; the button never toggles by itself.
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(Fonts::poppins(14, QFont::Medium));
    button->setMinimumWidth(70);
    button->setStyleSheet(StyleSheets::virtualKey());
    return button;
}

} // namespace

VirtualKeyboardView::VirtualKeyboardView(VirtualKeyboard& keyboard, QWidget* parent)
    : QWidget(parent), m_keyboard(keyboard)
{
    setObjectName(QStringLiteral("VirtualKeyboardView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_ctrl = toggle(QStringLiteral("Ctrl"), this);
    m_alt = toggle(QStringLiteral("Alt"), this);
    m_shift = toggle(QStringLiteral("Shift"), this);
    row->addWidget(m_ctrl);
    row->addWidget(m_alt);
    row->addWidget(m_shift);
    row->addStretch();

    // clicked() has already flipped the check mark; the flag decides, so redraw puts it back in
    // step whatever the button did on its own.
    connect(m_ctrl, &QPushButton::clicked, this, [this] {
        m_keyboard.setCtrl(!m_keyboard.ctrl());
        redraw();
    });
    connect(m_alt, &QPushButton::clicked, this, [this] {
        m_keyboard.setAlt(!m_keyboard.alt());
        redraw();
    });
    connect(m_shift, &QPushButton::clicked, this, [this] {
        m_keyboard.setShift(!m_keyboard.shift());
        redraw();
    });
    connect(&m_keyboard, &VirtualKeyboard::changed, this, &VirtualKeyboardView::redraw);
    redraw();
}

void VirtualKeyboardView::redraw()
{
    m_ctrl->setChecked(m_keyboard.ctrl());
    m_alt->setChecked(m_keyboard.alt());
    m_shift->setChecked(m_keyboard.shift());
}
