#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <source_location>

class QAbstractButton;
class QTabBar;
class RunningProgram;
class TerminalView;

// What the whole-program benchmarks (bench/app, bench/soak) do alike: read their settings, print
// memory in MiB, and drive the program as a user would from signing up to a terminal tab per host.
// A step that cannot be done records a failure at the caller's line and returns null or false,
// as the journey steps do.
namespace BenchSteps {

// The environment variable `name`, or `fallback` when it is unset or empty.
QString setting(const char* name, const QString& fallback = {});
double mib(qint64 kib);

// Hosts saved on the loopback sshd, in the order they were saved.
struct SavedHosts {
    QStringList names;
    QStringList ids;
};

// Signs a new account up as `nombre` (the program is on its sign-in page) and saves `count` hosts
// on the loopback sshd named `prefix`1 to `prefix``count`; ends on the hosts page. Fewer hosts
// than asked for when a step failed.
SavedHosts signUpWithHosts(RunningProgram& program, const QString& nombre, const QString& prefix, int count,
                           std::source_location where = std::source_location::current());

QTabBar* tabBar(std::source_location where = std::source_location::current());
// The live terminal of the tab page of `hostId`, once it shows (that tab must be selected).
TerminalView* liveTerminalOf(const QString& hostId, std::source_location where = std::source_location::current());
// Opens host `index` of `hosts` from the hosts page (through the side menu when a workspace shows),
// selects its tab, the last one (the workspace does not switch to a new tab by itself), and returns
// its live terminal. Hosts before `index` must have their tabs open already.
TerminalView* openHostTab(const SavedHosts& hosts, int index,
                          std::source_location where = std::source_location::current());
// Selects tab `index` and returns the live terminal of `hostId` on it. Each workspace makes its
// tab pages anew, so a view is not kept across a visit to the hosts page.
TerminalView* selectTab(QTabBar* tabs, int index, const QString& hostId,
                        std::source_location where = std::source_location::current());
// The close button of tab `index`.
QAbstractButton* closeButtonOfTab(QTabBar* tabs, int index);

} // namespace BenchSteps
