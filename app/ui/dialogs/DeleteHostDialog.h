#pragma once

#include <QDialog>

class QPushButton;
class sshConexionProvider;

// "Eliminar Host": asks before a saved host is deleted. "Cancelar" only closes. "Aceptar" asks
// the catalogue to delete and waits: on success the dialog closes and a success notice follows;
// on failure the catalogue has already shown why and the dialog stays open for another try.
class DeleteHostDialog : public QDialog {
    Q_OBJECT
public:
    DeleteHostDialog(sshConexionProvider& catalogue, QString hostId, QString owner, QWidget* parent = nullptr);

    // Shows the dialog window-modal over `parent` (non-blocking) and deletes it once closed.
    static DeleteHostDialog* confirm(QWidget* parent, sshConexionProvider& catalogue, const QString& hostId,
                                     const QString& owner);

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* acceptButton() const { return m_accept; }

private:
    void deleteHost();

    sshConexionProvider& m_catalogue;
    QString m_hostId;
    QString m_owner;
    QPushButton* m_cancel;
    QPushButton* m_accept;
};
