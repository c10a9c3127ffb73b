#pragma once

#include "datatables/UsuarioRow.h"

#include <QWidget>

class QToolButton;

// The ACCIONES cell of one users-table row: "Editar", "Privilegiar" (only when the row offers
// it; otherwise its place stays empty so the columns line up) and "Eliminar", which switches the
// account on or off rather than deleting it. The page decides what each press opens.
class UsuarioAcciones : public QWidget {
    Q_OBJECT
public:
    explicit UsuarioAcciones(const UsuarioRow& row, QWidget* parent = nullptr);

    QToolButton* editButton() const { return m_edit; }
    QToolButton* privilegeButton() const { return m_privilege; }
    QToolButton* switchButton() const { return m_switch; }

Q_SIGNALS:
    void editar(const UsuarioRef& usuario);
    void privilegiar(const UsuarioRef& usuario);
    void eliminar(const UsuarioRef& usuario);

private:
    QToolButton* m_edit;
    QToolButton* m_privilege;
    QToolButton* m_switch;
};
