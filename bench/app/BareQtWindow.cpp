// The least a Qt Widgets program does before its first frame: start, open the display, show one
// label in a window the size of ours. The start-up benchmark times it beside ours and xterm's, so
// the figures show how much of our start is Qt's own (loading and binding its libraries, the
// platform plugin, fonts) and how much is ours.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("SSH"));
    window.setAlignment(Qt::AlignCenter);
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
