#pragma once

#include <QString>

class QLabel;
class QWidget;

// Labels shared by the host-key dialogs: plain running text, and key lines the user can select
// and copy (fingerprints are compared character by character).
namespace HostKeyText {
QLabel* paragraph(const QString& text, QWidget* parent);
QLabel* keyLine(const QString& caption, const QString& keyType, const QString& fingerprint, QWidget* parent);
} // namespace HostKeyText
