#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <source_location>

class SftpView;
class VisorHostView;

// The file page as a user drives it, shared by the journeys and the fault tests: its two panes,
// a host opened in one, the rows of a browser and their press-and-hold menu.
namespace FilePageSteps {

// The pane at `index` (0 left, 1 right) once the page shows both.
VisorHostView* paneAt(int index, std::source_location where = std::source_location::current());
// The browser of a pane once its first listing is on screen.
SftpView* waitForBrowser(VisorHostView* pane, std::source_location where = std::source_location::current());
// Double-clicks the host card `nombre` in the pane (answering a key question if one comes) and
// waits for the browser's first listing.
SftpView* openInPane(VisorHostView* pane, const QString& nombre,
                     std::source_location where = std::source_location::current());
// The rows' names, top to bottom.
QStringList listed(const SftpView* browser);
// The centre of the row `name`, scrolled into view; null when there is no such row.
QPoint rowCentre(SftpView* browser, const QString& name);
// Holds a row until its menu opens, lets go, and picks `label` in the menu.
bool pressAndChoose(SftpView* browser, const QString& name, const QString& label,
                    std::source_location where = std::source_location::current());
// "Transferir" in the row's menu, then the host card `destination` in the dialog that asks where.
bool transferTo(SftpView* browser, const QString& name, const QString& destination,
                std::source_location where = std::source_location::current());
// Names in `folder` (hidden ones too) that contain `tag`.
QStringList filesTagged(const QString& folder, const QString& tag);

} // namespace FilePageSteps
