#pragma once

#include "providers/UsuariosSistemaProvider.h"
#include "ui/dialogs/ModalBarrier.h"

class CustomFilledButton;
class CustomInputField;
class QLabel;
class QPropertyAnimation;
class QToolButton;

// The user editor: a blue sheet that rises from the bottom of the window over a dimmed barrier,
// with the account's name as it was when the sheet opened, a name field and "Guardar". The name
// is sent as typed (empty or unchanged included). Success shows "<name> Actualizado!" and closes;
// a failure closes and then shows its text (after the provider's own notice with the same text).
// The X, Escape or a tap on the barrier close without saving.
class UsuarioModal : public ModalBarrier {
    Q_OBJECT
public:
    static constexpr int panelWidth = 500;
    static constexpr int panelHeight = 350;
    static constexpr int riseMs = 250;

    UsuarioModal(UsuariosSistemaProvider& usuarios, const UsuarioT& usuario, QWidget* window);

    // Shows the editor over `page`'s top-level window.
    static UsuarioModal* open(QWidget* page, UsuariosSistemaProvider& usuarios, const UsuarioT& usuario);

    QString id() const { return m_id; }
    QString nombre() const { return m_nombre; }
    QLabel* header() const { return m_header; }
    CustomInputField* nombreField() const { return m_field; }
    QToolButton* closeButton() const { return m_close; }
    CustomFilledButton* saveButton() const { return m_save; }
    // Where the panel stands once it has risen.
    QRect panelRect() const override;

    void save();

protected:
    void placePanel() override;

private:
    UsuariosSistemaProvider& m_usuarios;
    QString m_id;
    QString m_nombre;

    QLabel* m_header = nullptr;
    QToolButton* m_close = nullptr;
    CustomInputField* m_field = nullptr;
    CustomFilledButton* m_save = nullptr;
    QPropertyAnimation* m_rise = nullptr;
};
