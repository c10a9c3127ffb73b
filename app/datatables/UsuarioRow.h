#pragma once

#include "providers/UsuariosSistemaProvider.h"

#include <QColor>
#include <QString>

// What one row of the users table shows: the five text cells, the colour of the state cell, and
// which action buttons it offers. `usuario` is the shared record the buttons act on.
struct UsuarioRow {
    QString id;
    QString nombre;
    QString correo;
    QString fecha;
    QString estado;
    QColor estadoColor;
    bool puedePrivilegiar = false;
    UsuarioRef usuario;
};
