/*
 * Builds the whole dialog in its constructor: a scrolling column with one card per saved
 * connection, and a cancel button below it. The action given to a card accepts the dialog and then
 * hands that card's connection to `chosen`. Cancelling only rejects, so `chosen` is not called.
 */
#include "ui/dialogs/SftpTransferDialog.h"

#include "providers/sshConexionProvider.h"
#include "ui/dialogs/HostCardActions.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/widgets/cards/HostCard.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SftpTransferDialog::SftpTransferDialog(sshConexionProvider& catalogue, const AuthProvider& auth,
                                       std::function<void(const Conexiones&)> chosen, QWidget* parent)
    : RoundedDialog(QStringLiteral("Seleccione una conexión"), Fonts::poppins(20, QFont::Medium),
                    AppColors::titleText(), parent)
{
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    // A copy: the dialog keeps showing the hosts it opened with.
    const QList<Conexiones> hosts = catalogue.conexiones();
    for (const Conexiones& host : hosts) {
        auto* card = new HostCard(host, [this, host, chosen] {
            // Copies first: closing the dialog lets it (and this card with its action) go.
            const Conexiones picked = host;
            const std::function<void(const Conexiones&)> start = chosen;
            // After this call only the two locals above are used, never the captures.
            accept();
            start(picked);
        });
        HostCardActions::attach(card, catalogue, auth);
        column->addWidget(card);
        ++m_cards;
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading over the
    // area.
    column->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    // Wider than one card by 20 pixels, which leaves room beside the cards for a vertical scroll
    // bar.
    scroll->setMinimumSize(HostCard::cardWidth + 20, 300);
    contentLayout()->addWidget(scroll);
    connect(addAction(QStringLiteral("Cancelar"), AppColors::cancelAction()), &QPushButton::clicked, this,
            &QDialog::reject);
}
