#pragma once

#include "datatables/UsuarioRow.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

// The row source of the paged users table: how many rows there are (exactly), what each cell
// says, which action buttons a row offers and how their dialogs are worded, and three filters. The page
// makes a new one from the provider's list every time the provider announces.
//
// The filters do not combine: each starts again from the full list the source was made from and
// replaces the rows shown, so the one applied last decides. Each announces (a model reset) when
// done. The records are shared with UsuariosSistemaProvider.
class UsuarioDTS : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColumnId, ColumnNombre, ColumnCorreo, ColumnFecha, ColumnEstado, ColumnAcciones, ColumnCount };

    // `signedInRol` reads the "rol" of whoever is signed in when a row is built; only "DEV_ROLE"
    // gets the privilege button.
    UsuarioDTS(std::function<QString()> signedInRol, QList<UsuarioRef> usuarios, QObject* parent = nullptr);

    static QStringList columnTitles();
    // The choices of the role dialog, in order: shown text and the value sent.
    static QList<QPair<QString, QString>> opcionesRol();
    // "dd/MM/yyyy" of the stored instant, in the time zone it was written in (no conversion).
    static QString fecha(const QDateTime& fechaCreacion);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Rows cannot be selected.
    int selectedRowCount() const { return 0; }
    UsuarioRow getRow(int index) const;
    const QList<UsuarioRef>& allUsers() const { return m_allUsers; }
    const QList<UsuarioRef>& filteredUsers() const { return m_filteredUsers; }

    // By state: "Activo", "Desactivado", anything else (the empty text too) shows everybody.
    void setFiltro(const QString& estado);
    // By creation day (the day FECHA shows), from the local days of the two instants, both included.
    void filterByDate(const QDateTime& start, const QDateTime& end);
    // By part of the name, case-blind; an empty text shows everybody.
    void setFiltroPorNombre(const QString& texto);

    // The confirmation dialog of the state switch, worded for the record as it is when the
    // dialog opens. Its action is UsuariosSistemaProvider::desactivarUsuario, the role
    // dialog's is privilegiarUsuario.
    static QString tituloConfirmacion(const UsuarioT& usuario);
    static QString accionConfirmacion(const UsuarioT& usuario);

    void notifyListeners();

Q_SIGNALS:
    void changed();

private:
    void replaceRows(QList<UsuarioRef> rows);

    std::function<QString()> m_signedInRol;
    QList<UsuarioRef> m_allUsers;
    QList<UsuarioRef> m_filteredUsers;
};
