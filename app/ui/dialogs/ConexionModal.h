#pragma once

#include "models/Conexiones.h"
#include "ui/dialogs/ModalBarrier.h"
#include "ui/widgets/inputs/FieldChecks.h"

#include <QStringList>

#include <optional>

class AuthProvider;
class CustomFilledButton;
class CustomInputField;
class HostSignInFields;
class PasswordToggle;
class QComboBox;
class QLabel;
class QToolButton;
class sshConexionProvider;

// The host editor: a white panel standing at the right edge of the window, over a dimmed
// barrier that covers the rest. Given no host it creates one; given a host (with an "_id") it
// changes that host. Values live only while the panel is open: the X button, Escape or a click
// on the barrier close it without saving anything. It opens with the keyboard on the first
// field. "Guardar" (or Enter in a field) checks the fields (the port must be a whole number of
// the TCP range; empty texts are sent as they are) and saves through the catalogue; the panel
// closes on success. Nothing typed is ever thrown away by a refusal: a refused field keeps the
// panel open with its message beside it and the focus on it, and a save the backend refuses
// keeps the panel open with the backend's text under "Guardar".
class ConexionModal : public ModalBarrier {
    Q_OBJECT
public:
    static constexpr int panelWidth = 350;
    // From this window width up the panel keeps its width; below it fills the window.
    static constexpr int wideFromWidth = 700;

    enum class Field { Nombre, Direccionip, Port, Usuario, Password };

    ConexionModal(sshConexionProvider& catalogue, const AuthProvider& auth, const std::optional<Conexiones>& host,
                  QWidget* window);

    // Shows the editor over `window`'s top-level window.
    static ConexionModal* open(QWidget* window, sshConexionProvider& catalogue, const AuthProvider& auth,
                               const std::optional<Conexiones>& host = std::nullopt);

    // The five host icons, in the order the selector lists them.
    static const QStringList& iconPaths();
    static QString defaultIcon() { return QStringLiteral("assets/icons/server.svg"); }

    bool isEditMode() const { return m_id.has_value(); }
    QString value(Field field) const;
    QString owner() const { return m_owner; }
    QString img() const { return m_img; }
    bool passwordVisible() const { return m_passwordVisible; }

    CustomInputField* field(Field field) const;
    QComboBox* iconSelector() const { return m_iconSelector; }
    QToolButton* closeButton() const { return m_closeButton; }
    PasswordToggle* eyeButton() const { return m_eye; }
    CustomFilledButton* saveButton() const { return m_save; }
    HostSignInFields* signInFields() const { return m_signIn; }
    // The backend's text when it refused the last save (hidden otherwise).
    QLabel* saveError() const { return m_saveError; }
    // What a port text is refused for (empty when it is a port).
    static QString portProblem(const QString& text);

    void save();
    QRect panelRect() const override;

private:
    QWidget* buildHeader();
    CustomInputField* addField(Field field, const QString& label, const QString& hint, char32_t icon,
                               const QString& initial);
    void setPasswordVisible(bool visible);

    sshConexionProvider& m_catalogue;
    const AuthProvider& m_auth;
    // State values, written on every edit.
    QString m_values[5];
    QString m_owner;
    std::optional<QString> m_id;
    QString m_img;
    bool m_passwordVisible = false;

    CustomInputField* m_fields[5] = {};
    QComboBox* m_iconSelector = nullptr;
    QToolButton* m_closeButton = nullptr;
    PasswordToggle* m_eye = nullptr;
    CustomFilledButton* m_save = nullptr;
    HostSignInFields* m_signIn = nullptr;
    QLabel* m_saveError = nullptr;
    FieldChecks m_checks;
};
