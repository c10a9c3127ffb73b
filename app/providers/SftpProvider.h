#pragma once

#include <QObject>

// The shared object of the remote file browser. Every browser keeps its own state per pane and
// opens a connection per operation, so there is nothing to share; the object holds its slot
// in the application root so the order of the shared objects stays fixed.
class SftpProvider : public QObject {
    Q_OBJECT
public:
    explicit SftpProvider(QObject* parent = nullptr);

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};
