#pragma once

#include "models/UsuarioT.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// One listed account. The record object is shared: the users table holds the same objects, so a
// rename or a state switch made here shows there at once, before the table is rebuilt.
using UsuarioRef = std::shared_ptr<UsuarioT>;

// The accounts of the service as the administration page sees them, and the three changes an
// administrator makes to one: switch it on or off, give it a role (it then leaves the list), and
// rename it. After a successful change the list is updated in place, without reloading, and
// announced. Empty until the page first loads it; lives as long as the application root.
//
// Requests are not serialised: each reply looks its user up by "_id" in whatever list is current
// when it arrives. The futures fail with an AppError whose text() is what the user reads.
class UsuariosSistemaProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<UsuarioRef>& usuarios() const { return m_usuarios; }

    // GET "/usuarios/user": the list becomes the answer's "usuarios". A failure (request or a
    // reply that cannot be read) is passed on without a notice and keeps the previous list.
    QFuture<void> getSinRoles();
    // DELETE "/usuarios/<id>": flips "estado" of the first record with that id. Never fails
    // outwardly: a refused request, or a record that left the list meanwhile, changes nothing
    // and shows nothing.
    QFuture<void> desactivarUsuario(const QString& id);
    // PUT "/usuarios/pri/<id>" {"rol"}: every record with that id leaves the list. A failure
    // shows its text as an error notice and is passed on.
    QFuture<void> privilegiarUsuario(const QString& id, const QString& rol);
    // PUT "/usuarios/<id>" {"nombre"}: renames those records in place and replaces the list by a
    // new one in the same order. A failure shows its text as an error notice and is passed on.
    QFuture<void> actualizarUsuario(const QString& id, const QString& nombre);

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    QList<UsuarioRef> m_usuarios;
};
