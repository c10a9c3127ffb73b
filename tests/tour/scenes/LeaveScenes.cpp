// The questions before leaving with work under way, and a transfer's line in a narrow pane.

#include "TourScene.h"

#include "ui/dialogs/LeaveQuestion.h"
#include "ui/widgets/SftpProgressPanel.h"

#include <QMessageBox>
#include <QVBoxLayout>

namespace {

using Leaving = LeaveQuestion::Leaving;

// Passes no parent and an empty last argument, so answering the question triggers nothing here.
// The scenes vary only the reason for leaving and the pair of numbers in Cut.
QWidget* question(Leaving leaving, LeaveQuestion::Cut cut)
{
    // On its own: the tour owns and sizes the picture's window.
    QMessageBox* box = LeaveQuestion::open(nullptr, leaving, cut, {});
    // Set after open() so that it has the last word on modality; a modal box would block input to
    // the other windows of the process.
    box->setWindowModality(Qt::NonModal);
    return box;
}

TourSceneRegistrar signOutOne({
    .name = QStringLiteral("leave-sign-out-one-session"),
    .build =
        [](QSize) {
            return question(Leaving::signOut, {0, 1});
        },
    .widths = {420},
    .height = 160,
});

TourSceneRegistrar quitTwo({
    .name = QStringLiteral("leave-quit-two-sessions"),
    .build =
        [](QSize) {
            return question(Leaving::quit, {0, 2});
        },
    .widths = {420},
    .height = 160,
});

TourSceneRegistrar quitBoth({
    .name = QStringLiteral("leave-quit-transfers-and-a-session"),
    .build =
        [](QSize) {
            // Both numbers are non-zero here, while the two scenes above keep the first at 0, so
            // this picture covers the mixed case.
            return question(Leaving::quit, {1, 1});
        },
    .widths = {520},
    .height = 180,
});

TourSceneRegistrar narrowLine({
    .name = QStringLiteral("sftp-transfer-line-narrow"),
    .build = [](QSize) -> QWidget* {
        auto* pane = new QWidget;
        auto* column = new QVBoxLayout(pane);
        auto* panel = new SftpProgressPanel(pane);
        column->addWidget(panel);
        column->addStretch();
        // The long file name is deliberate content: at 300 pixels it competes for room with the
        // rest of the line.
        const int row = panel->start(
            QStringLiteral("Transfiriendo informe-trimestral-de-ventas-version-final-revisada.tar.gz (lectura)"),
            [] {});
        // The shifts turn MiB into bytes: 10,485,760 of 104,857,600, so the line stands at 10 %.
        // The LL suffix makes the arithmetic 64-bit.
        panel->update(row, 10LL << 20, 100LL << 20);
        return pane;
    },
    .widths = {300, 460},
    .height = 80,
});

} // namespace
