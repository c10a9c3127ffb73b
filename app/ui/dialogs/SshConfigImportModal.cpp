/*
 * Lists hosts read from the ssh configuration as tickable rows and creates the ticked ones in the
 * catalogue for the signed-in user. The constructor builds one row per host, and markImported()
 * then compares the rows with the catalogue, at the start and again on each change of it. Every
 * tick ends in followTicks(), which derives the state of both buttons from the boxes and
 * m_importing. importChosen() copies the ticked hosts, locks the dialog and starts the
 * asynchronous import, whose outcome closes the dialog if it still exists.
 */
#include "ui/dialogs/SshConfigImportModal.h"

#include "models/AppError.h"
#include "providers/AuthProvider.h"
#include "providers/sshConexionProvider.h"
#include "providers/SshConfigImport.h"
#include "services/NotificationsService.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// In pixels; a taller list scrolls.
constexpr int listMaxHeight = 360;

// Paths under the home folder are shown as the user writes them.
QString shortPath(const QString& path)
{
    // The slash is part of the comparison so that a sibling folder is not mistaken for the home:
    // with home "/home/u", "/home/u/.ssh/key" becomes "~/.ssh/key", while "/home/u2/key" stays
    // whole. The cut is made at home.size(), which keeps the slash after the tilde.
    const QString home = QDir::homePath();
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

// One line for the target, such as "root@web:22", then a line each for the identity file and the
// jump host, left out when empty.
QString detailsOf(const SshConfigHost& host)
{
    // User and host name go into one arg() call, so a "%2" inside the user is not replaced by the
    // host name.
    QStringList lines{QStringLiteral("%1@%2:%3").arg(host.user, host.hostName).arg(host.port)};
    if (!host.identityFile.isEmpty())
        lines << QStringLiteral("IdentityFile: ") + shortPath(host.identityFile);
    if (!host.proxyJump.isEmpty())
        lines << QStringLiteral("ProxyJump: ") + host.proxyJump;
    return lines.join(QLatin1Char('\n'));
}

// Changes the text role alone, on a copy of the label's palette, so its other colours stay as they
// were.
void colour(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

SshConfigImportModal::SshConfigImportModal(sshConexionProvider& catalogue, AuthProvider& auth,
                                           const QList<SshConfigHost>& found, QWidget* parent)
    : RoundedDialog(titleText(), Fonts::poppins(20, QFont::Medium), AppColors::titleText(), parent),
      m_catalogue(catalogue), m_auth(auth)
{
    setObjectName(QStringLiteral("sshConfigImportModal"));
    auto* hint = new QLabel(found.isEmpty() ? QStringLiteral("No hay hosts que importar en ~/.ssh/config.")
                                            : QStringLiteral("Marque los hosts que desea agregar."),
                            this);
    hint->setFont(Fonts::poppins(14));
    hint->setWordWrap(true);
    contentLayout()->addWidget(hint);

    if (!found.isEmpty()) {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 8, 0);
        column->setSpacing(12);
        for (const SshConfigHost& host : found) {
            // The row is stored before its widgets exist, and rowFor() fills in the pointers of
            // the stored element. That reference is good only for this call, since the next append
            // may move the elements.
            m_rows.append({host, nullptr, nullptr});
            column->addWidget(rowFor(m_rows.last()));
        }
        column->addStretch();
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // On the dialog's white, not the grey of a scroll area.
        scroll->viewport()->setAutoFillBackground(false);
        list->setAutoFillBackground(false);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(list);
        scroll->setMaximumHeight(listMaxHeight);
        // A list 120 pixels tall gets a minimum of 120 and shows whole; one of 900 gets 360 as
        // both minimum and maximum, and scrolls.
        scroll->setMinimumHeight(std::min(listMaxHeight, list->sizeHint().height()));
        // With the horizontal bar switched off, a narrower area would cut off the rows, so their
        // full width is claimed, plus 16 pixels to spare for the vertical bar.
        scroll->setMinimumWidth(list->sizeHint().width() + 16);
        contentLayout()->addWidget(scroll);
    }

    m_cancel = addAction(QStringLiteral("Cancelar"), AppColors::noticeRed());
    m_import = addAction(QStringLiteral("Importar"), AppColors::accentBlue(), true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_import, &QPushButton::clicked, this, &SshConfigImportModal::importChosen);
    // A reload of the catalogue (another window's change, this import's own creates) can make
    // more aliases imported.
    connect(&m_catalogue, &sshConexionProvider::changed, this, &SshConfigImportModal::markImported);
    // Sets the first state of rows and buttons. It has to come after both addAction() calls,
    // because it ends in followTicks(), which uses m_cancel and m_import.
    markImported();
}

SshConfigImportModal* SshConfigImportModal::open(QWidget* parent, sshConexionProvider& catalogue, AuthProvider& auth)
{
    auto* dialog = new SshConfigImportModal(catalogue, auth, SshConfigImport::userHosts(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qualified because the static open() of this class hides the one of QDialog.
    dialog->QDialog::open();
    return dialog;
}

QList<QCheckBox*> SshConfigImportModal::aliasBoxes() const
{
    QList<QCheckBox*> boxes;
    for (const Row& row : m_rows)
        boxes << row.box;
    return boxes;
}

// Builds the widget for one host and stores its box and "imported" label in `row`, for
// markImported() to update later. The details label is not kept, as its text does not change. The
// returned widget has no parent until the caller adds it to a layout.
QWidget* SshConfigImportModal::rowFor(Row& row)
{
    auto* widget = new QWidget;
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    row.box = new QCheckBox(row.host.alias, widget);
    row.box->setFont(Fonts::poppins(15, QFont::Medium));
    row.box->setCursor(Qt::PointingHandCursor);
    connect(row.box, &QCheckBox::toggled, this, &SshConfigImportModal::followTicks);
    auto* details = new QLabel(detailsOf(row.host), widget);
    details->setFont(Fonts::poppins(13));
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    colour(details, AppColors::linkGrey());
    // In line with the alias's text, past the box.
    details->setContentsMargins(24, 0, 0, 0);
    row.imported = new QLabel(alreadyImportedText(), widget);
    row.imported->setFont(Fonts::poppins(13, QFont::Medium));
    row.imported->setContentsMargins(24, 0, 0, 0);
    colour(row.imported, AppColors::accentBlue());
    row.imported->hide();
    column->addWidget(row.box);
    column->addWidget(details);
    column->addWidget(row.imported);
    return widget;
}

// Safe to repeat at any time: each pass works out every row afresh from the catalogue. It may run
// in the middle of an import, which is unaffected by a lost tick because importChosen() has
// already copied its hosts.
void SshConfigImportModal::markImported()
{
    for (const Row& row : std::as_const(m_rows)) {
        const bool imported = SshConfigImport::isInCatalogue(row.host, m_catalogue.conexiones());
        // Unticked as well as disabled, since a disabled box that kept its tick would still count
        // in followTicks() and importChosen().
        if (imported)
            row.box->setChecked(false);
        row.box->setEnabled(!imported && !m_importing);
        row.imported->setVisible(imported);
    }
    // Called even when no box was toggled, since the buttons also depend on m_importing.
    followTicks();
}

void SshConfigImportModal::followTicks()
{
    const bool ticked =
        std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row& row) { return row.box->isChecked(); });
    m_import->setEnabled(ticked && !m_importing);
    m_cancel->setEnabled(!m_importing);
}

void SshConfigImportModal::importChosen()
{
    const std::optional<Usuario>& user = m_auth.user();
    QList<SshConfigHost> chosen;
    for (const Row& row : std::as_const(m_rows)) {
        if (row.box->isChecked())
            chosen << row.host;
    }
    // Nothing is sent without a tick, during a running import or without a signed-in user, whose
    // id the import needs. These checks come before any state changes, so returning here leaves
    // the dialog usable.
    if (chosen.isEmpty() || m_importing || !user)
        return;
    // The ticks stay as they are while the hosts are made; the list below is what goes.
    m_importing = true;
    // No row or button is unlocked afterwards: m_importing stays set, because success and failure
    // both close the dialog.
    for (const Row& row : std::as_const(m_rows))
        row.box->setEnabled(false);
    followTicks();
    // Turns null once the dialog is destroyed, so the handlers below can tell whether there is
    // still something to close.
    QPointer<SshConfigImportModal> self(this);
    // The catalogue outlives the dialog: the outcome is told even if the dialog went away.
    SshConfigImport::importHosts(m_catalogue, chosen, user->_id)
        .then(&m_catalogue,
              [self](int) {
                  if (self)
                      self->accept();
                  NotificationsService::showSnackbar(QStringLiteral("Importado Exitosamente!"));
              })
        .onFailed(&m_catalogue, [self](const AppError&) {
            // The catalogue has shown why; what was made before the refusal stays.
            if (self)
                self->reject();
        });
}
