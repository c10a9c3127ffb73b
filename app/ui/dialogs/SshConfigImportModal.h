#pragma once

#include "models/SshConfigHost.h"
#include "ui/dialogs/RoundedDialog.h"

#include <QList>

class AuthProvider;
class QCheckBox;
class QLabel;
class QPushButton;
class sshConexionProvider;

// "Importar de ~/.ssh/config": the concrete aliases of the user's ssh configuration, each with
// what ssh would reach through it, to tick and add to the catalogue. An alias the catalogue has
// already is shown as such and cannot be ticked. "Importar" stays off until something is ticked;
// while it runs, neither action can be pressed again. On success the dialog closes with a
// success notice; on a refusal it closes too, the catalogue having shown why.
class SshConfigImportModal : public RoundedDialog {
    Q_OBJECT
public:
    SshConfigImportModal(sshConexionProvider& catalogue, AuthProvider& auth, const QList<SshConfigHost>& found,
                         QWidget* parent);

    // Reads the user's ~/.ssh/config and shows the dialog window-modal over `parent` (non-blocking);
    // it deletes itself once closed.
    static SshConfigImportModal* open(QWidget* parent, sshConexionProvider& catalogue, AuthProvider& auth);

    static QString titleText() { return QStringLiteral("Importar de ~/.ssh/config"); }
    static QString alreadyImportedText() { return QStringLiteral("Ya importado"); }

    QPushButton* importButton() const { return m_import; }
    QPushButton* cancelButton() const { return m_cancel; }
    QList<QCheckBox*> aliasBoxes() const;

private:
    struct Row {
        SshConfigHost host;
        QCheckBox* box;
        QLabel* imported;
    };

    QWidget* rowFor(Row& row);
    void markImported();
    void followTicks();
    void importChosen();

    sshConexionProvider& m_catalogue;
    AuthProvider& m_auth;
    QList<Row> m_rows;
    QPushButton* m_cancel;
    QPushButton* m_import;
    bool m_importing = false;
};
