#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Time from starting a program to its first drawn window on the X display of $DISPLAY: the
// clock starts just before the program is executed and stops when a top-level window it mapped
// shows more than one colour (the unpainted window of a fresh X server with a black root, -br,
// is one colour; so is a window that only has its background filled). The program is then ended.
class FirstFrameClock {
public:
    // Milliseconds, or nothing with *error set (no display, no window within the time).
    static std::optional<double> measure(const QString& program, const QStringList& arguments, QString* error,
                                         int timeoutMs = 20000);
};
