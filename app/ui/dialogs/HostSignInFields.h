#pragma once

#include "models/Conexiones.h"
#include "services/HostLocalSettings.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class CustomInputField;
class QCheckBox;
class QToolButton;

// The host editor's sign-in part: which methods the host uses (ticks), and, for the key, the key
// file and the agent socket of this machine. The methods travel in the catalogue record; the file
// and the socket stay here (HostLocalSettings), keyed by the host's id. Opened on a saved host it
// shows what both hold; a host that never said starts with the password alone.
class HostSignInFields : public QWidget {
    Q_OBJECT
public:
    enum class Method { Password, PublicKey, KeyboardInteractive };

    explicit HostSignInFields(const std::optional<Conexiones>& host, QWidget* parent = nullptr);

    // What the record carries, in the order OpenSSH tries them; empty for the password alone, so
    // such a host is saved exactly as before methods existed.
    QStringList metodosAuth() const;
    // What a change of the saved host sends: nothing while it stays with the password alone (the
    // request is then the one it always was), else the list, empty when it goes back to the password.
    std::optional<QStringList> metodosAuthChange() const;
    HostLocalSettings localSettings() const;
    // Why the choice cannot be saved (no method ticked); empty when it can.
    QString problem() const;

    QCheckBox* methodBox(Method method) const;
    bool uses(Method method) const;
    CustomInputField* keyFileField() const { return m_keyFile; }
    CustomInputField* agentSocketField() const { return m_agentSocket; }
    QToolButton* chooseKeyButton() const { return m_chooseKey; }

private:
    QCheckBox* addMethod(Method method, const QString& text, bool ticked);
    void chooseKeyFile();
    // The key's own fields show while the key is ticked.
    void followKeyChoice();

    QCheckBox* m_methods[3] = {};
    CustomInputField* m_keyFile = nullptr;
    CustomInputField* m_agentSocket = nullptr;
    QToolButton* m_chooseKey = nullptr;
    // The methods the record named when the editor opened.
    QStringList m_savedMethods;
};
