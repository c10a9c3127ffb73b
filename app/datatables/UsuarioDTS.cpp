/*
 * Presents a list of users as a table model and narrows it by state, creation day or part of the
 * name. The full list stays as it was given, and a second list holds the rows on show. Each filter
 * starts again from the full list, so a new filter replaces the previous one and does not narrow
 * it further. Views read cells through data, which takes its texts from getRow, and a filter's
 * result goes in through replaceRows, which resets the model and announces the change.
 */
#include "datatables/UsuarioDTS.h"

namespace {

const QColor kActivo(0x4C, 0xAF, 0x50);
const QColor kDesactivado(0xF4, 0x43, 0x36);

} // namespace

// The list is copied into m_allUsers and then moved into m_filteredUsers. Members are initialised
// in the order they are declared, so m_allUsers has to be declared first or it would copy a list
// already moved away.
UsuarioDTS::UsuarioDTS(std::function<QString()> signedInRol, QList<UsuarioRef> usuarios, QObject* parent)
    : QAbstractTableModel(parent), m_signedInRol(std::move(signedInRol)), m_allUsers(usuarios),
      m_filteredUsers(std::move(usuarios))
{
}

QStringList UsuarioDTS::columnTitles()
{
    // The order has to match the column numbers used in data, and headerData indexes this list by
    // section, so it needs a title for every column.
    return {QStringLiteral("ID"),    QStringLiteral("NOMBRE"), QStringLiteral("CORREO"),
            QStringLiteral("FECHA"), QStringLiteral("ESTADO"), QStringLiteral("ACCIONES")};
}

QList<QPair<QString, QString>> UsuarioDTS::opcionesRol()
{
    return {{QStringLiteral("Usuario"), QStringLiteral("USER_ROLE")},
            {QStringLiteral("Desarrollador"), QStringLiteral("DEV_ROLE")}};
}

QString UsuarioDTS::fecha(const QDateTime& fechaCreacion)
{
    // The date part of the instant as the backend wrote it: a "Z" time stays in UTC, so a user
    // created at 23:30 UTC shows that day wherever the table is read.
    const QDate day = fechaCreacion.date();
    // Day and month are padded to two digits: 5 March 2024 gives `05/03/2024`.
    return QStringLiteral("%1/%2/%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year());
}

int UsuarioDTS::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent, which is a cell, has no rows beneath it.
    return parent.isValid() ? 0 : int(m_filteredUsers.size());
}

int UsuarioDTS::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UsuarioDTS::data(const QModelIndex& index, int role) const
{
    // The row is checked here because getRow reads the list without a check of its own.
    if (!index.isValid() || index.row() >= m_filteredUsers.size())
        return {};
    // The row is built anew for each call, whatever the role, so getRow has to stay cheap.
    const UsuarioRow row = getRow(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColumnId:
            return row.id;
        case ColumnNombre:
            return row.nombre;
        case ColumnCorreo:
            return row.correo;
        case ColumnFecha:
            return row.fecha;
        case ColumnEstado:
            return row.estado;
        default:
            return {};
        }
    }
    if (role == Qt::ForegroundRole && index.column() == ColumnEstado)
        return row.estadoColor;
    return {};
}

QVariant UsuarioDTS::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return columnTitles().at(section);
}

UsuarioRow UsuarioDTS::getRow(int index) const
{
    const UsuarioRef& usuario = m_filteredUsers.at(index);
    UsuarioRow row;
    row.id = usuario->_id;
    row.nombre = usuario->nombre.toUpper();
    row.correo = usuario->correo.toLower();
    row.fecha = fecha(usuario->fechaCreacion.dateTime());
    row.estado = usuario->estado ? QStringLiteral("Activo") : QStringLiteral("Desactivado");
    row.estadoColor = usuario->estado ? kActivo : kDesactivado;
    // The callback is tested first because calling an empty std::function throws. It is asked
    // again for every row built, so a changed role shows the next time the row is read.
    row.puedePrivilegiar = m_signedInRol && m_signedInRol() == QLatin1String("DEV_ROLE");
    row.usuario = usuario;
    return row;
}

void UsuarioDTS::setFiltro(const QString& estado)
{
    QList<UsuarioRef> rows;
    if (estado == QLatin1String("Activo")) {
        // The const view keeps the loop from detaching the list, which would copy it whenever its
        // storage is shared.
        for (const UsuarioRef& usuario : std::as_const(m_allUsers)) {
            if (usuario->estado)
                rows << usuario;
        }
    } else if (estado == QLatin1String("Desactivado")) {
        for (const UsuarioRef& usuario : std::as_const(m_allUsers)) {
            if (!usuario->estado)
                rows << usuario;
        }
    } else {
        // Any other text, the empty one included, takes the filter away.
        rows = m_allUsers;
    }
    replaceRows(std::move(rows));
}

void UsuarioDTS::filterByDate(const QDateTime& start, const QDateTime& end)
{
    // Compares whole days, and the record's day is the one its FECHA cell shows (the stored
    // instant's own date), so a user created at 23:30 UTC is found under the day the table prints
    // in every time zone. The picker hands in the first and last moment of its local days; both
    // ends count, so a range holds every user shown on any of its days.
    const QDate firstDay = start.toLocalTime().date();
    const QDate lastDay = end.toLocalTime().date();
    QList<UsuarioRef> rows;
    for (const UsuarioRef& usuario : std::as_const(m_allUsers)) {
        const QDate shownDay = usuario->fechaCreacion.dateTime().date();
        // A range from 3 March 00:00 to 5 March 23:59 local time gives the days 3 and 5, so a
        // record stored as 5 March 23:30 UTC is kept. A start day after the end day matches
        // nobody.
        if (shownDay >= firstDay && shownDay <= lastDay)
            rows << usuario;
    }
    replaceRows(std::move(rows));
}

void UsuarioDTS::setFiltroPorNombre(const QString& texto)
{
    if (texto.isEmpty()) {
        replaceRows(m_allUsers);
        return;
    }
    // Both sides are lowered, so `ANA` finds "Mariana". The text is not trimmed, so a typed space
    // has to match too.
    const QString buscado = texto.toLower();
    QList<UsuarioRef> rows;
    for (const UsuarioRef& usuario : std::as_const(m_allUsers)) {
        if (usuario->nombre.toLower().contains(buscado))
            rows << usuario;
    }
    replaceRows(std::move(rows));
}

QString UsuarioDTS::tituloConfirmacion(const UsuarioT& usuario)
{
    // The question names the change about to be made, not the present state: an active user gets
    // "Desactivarlo".
    return QStringLiteral("¿Está seguro de %1?")
        .arg(usuario.estado ? QStringLiteral("Desactivarlo") : QStringLiteral("Activarlo"));
}

QString UsuarioDTS::accionConfirmacion(const UsuarioT& usuario)
{
    return usuario.estado ? QStringLiteral("Desactivar") : QStringLiteral("Activar");
}

void UsuarioDTS::notifyListeners()
{
    // An empty reset makes views read every cell again after a record has changed. The filter is
    // not run again, so the same rows stay on show even if one no longer matches it.
    beginResetModel();
    endResetModel();
    Q_EMIT changed();
}

void UsuarioDTS::replaceRows(QList<UsuarioRef> rows)
{
    beginResetModel();
    // The swap has to happen between the two reset calls, so that views drop their old indexes
    // before the rows change. The signal comes last, when listeners can already read the new rows.
    m_filteredUsers = std::move(rows);
    endResetModel();
    Q_EMIT changed();
}
