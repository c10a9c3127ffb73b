/*
 * Loads users over the REST API into a list of shared entries and keeps that list in step with
 * later edits. Each edit goes to the server first; the local entry changes, and listeners are
 * told, only after the request succeeds, so no rollback is needed.
 */
#include "providers/UsuariosSistemaProvider.h"

#include "api/restApi.h"
#include "models/AppError.h"
#include "models/http/UsuarioResponse.h"
#include "services/NotificationsService.h"

#include <QJsonObject>

namespace {

// Shows the failure's text and passes the failure on, for the operations whose callers want to
// know (the role dialog stays open, the editor shows its own notice).
void noticeAndRethrow(const AppError& error)
{
    NotificationsService::showSnackbarError(error.text());
    // Throwing again keeps the returned future failed; if the handler simply returned, onFailed
    // would turn the failure into success.
    error.raise();
}

} // namespace

QFuture<void> UsuariosSistemaProvider::getSinRoles()
{
    // No failure handler here: an error reaches the caller through the future, and the previous
    // list stays.
    return restApi::httpGet(QStringLiteral("/usuarios/user")).then(this, [this](const QJsonValue& answer) {
        const UsuarioResponse response = UsuarioResponse::fromMap(answer);
        QList<UsuarioRef> usuarios;
        usuarios.reserve(response.usuarios.size());
        // Every load makes new objects, so a reference kept from an earlier list no longer follows
        // later edits.
        for (const UsuarioT& usuario : response.usuarios)
            usuarios << std::make_shared<UsuarioT>(usuario);
        m_usuarios = std::move(usuarios);
        notifyListeners();
    });
}

QFuture<void> UsuariosSistemaProvider::desactivarUsuario(const QString& id)
{
    return restApi::httpDelete(QStringLiteral("/usuarios/") + id)
        .then(this,
              [this, id](const QJsonValue&) {
                  for (const UsuarioRef& usuario : std::as_const(m_usuarios)) {
                      if (usuario->_id == id) {
                          // The new state is flipped locally, not read from the answer: true
                          // becomes false, and a second successful call makes it true again.
                          usuario->estado = !usuario->estado;
                          notifyListeners();
                          return;
                      }
                  }
              })
        .onFailed(this, [] {
            // A refused switch leaves no trace: the row simply keeps its state.
        });
}

QFuture<void> UsuariosSistemaProvider::privilegiarUsuario(const QString& id, const QString& rol)
{
    return restApi::put(QStringLiteral("/usuarios/pri/") + id, QJsonObject{{QStringLiteral("rol"), rol}})
        .then(this,
              [this, id](const QJsonValue&) {
                  // The user leaves this list once the role is accepted; listeners are told even
                  // if no entry had that id.
                  m_usuarios.removeIf([&id](const UsuarioRef& usuario) { return usuario->_id == id; });
                  notifyListeners();
              })
        .onFailed(this, [](const AppError& error) { noticeAndRethrow(error); });
}

QFuture<void> UsuariosSistemaProvider::actualizarUsuario(const QString& id, const QString& nombre)
{
    return restApi::put(QStringLiteral("/usuarios/") + id, QJsonObject{{QStringLiteral("nombre"), nombre}})
        .then(this,
              [this, id, nombre](const QJsonValue&) {
                  for (const UsuarioRef& usuario : std::as_const(m_usuarios)) {
                      if (usuario->_id == id)
                          usuario->nombre = nombre;
                  }
                  notifyListeners();
              })
        .onFailed(this, [](const AppError& error) { noticeAndRethrow(error); });
}
