/*
 * Creates the two kinds of label the host-key dialogs use, both selectable with the mouse and both
 * plain text, so values reported by a server are not read as markup.
 */
#include "ui/dialogs/HostKeyText.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/StyleSheets.h"

#include <QFontDatabase>
#include <QLabel>

QLabel* HostKeyText::paragraph(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Fonts::poppins(14));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* HostKeyText::keyLine(const QString& caption, const QString& keyType, const QString& fingerprint,
                             QWidget* parent)
{
    // One arg() call fills all three places in a single pass, so a "%" inside a value is left
    // alone. The result is caption and key type on the first line and the fingerprint on the
    // second.
    auto* label = new QLabel(QStringLiteral("%1 %2\n%3").arg(caption, keyType, fingerprint), parent);
    label->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    label->setFont(mono);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(StyleSheets::fingerprintBox());
    return label;
}
