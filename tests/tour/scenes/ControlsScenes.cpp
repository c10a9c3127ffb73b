// Shared controls, notices and the progress dots, as the screens use them.
#include "TourScene.h"

#include "platform/dots/ThreeBounceIndicator.h"
#include "platform/notices/NoticeArea.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/IconFont.h"
#include "ui/theme/WidgetLooks.h"
#include "ui/widgets/buttons/CustomFilledButton.h"
#include "ui/widgets/buttons/CustomIconButton.h"
#include "ui/widgets/buttons/LinkText.h"
#include "ui/widgets/cards/WhiteCard.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/inputs/CustomInputs.h"
#include "ui/widgets/labels/CustomLabels.h"
#include "ui/widgets/labels/MyTextSample.h"
#include "ui/widgets/TextSeparator.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Builds the coloured root widget of the control scenes and hands back its layout through column,
// which must not be null. The widget has no parent, because the tour takes ownership of what build
// returns. Margin and spacing are only starting values; several scenes set a smaller spacing
// afterwards.
QWidget* page(const QColor& background, QVBoxLayout** column, int margin = 30)
{
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, background);
    w->setPalette(pal);
    *column = new QVBoxLayout(w);
    (*column)->setContentsMargins(margin, margin, margin, margin);
    (*column)->setSpacing(24);
    return w;
}

// Small text naming the state shown below it, grey unless another colour is given.
QLabel* caption(const QString& text, QWidget* parent, const QColor& color = QColor(0x75, 0x75, 0x75))
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    // A size in pixels keeps the captions the same height whatever the screen's dots per inch.
    f.setPixelSize(12);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

// Lets the text styles of the application be shown on a plain label, which belongs to the given
// parent.
QLabel* styled(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    style.applyTo(label);
    return label;
}

// Makes a widget react as if the pointer had entered it, without moving a real one. It has to run
// after the window is laid out, since the position comes from the widget's size and place: a
// widget of 80x20 at (30, 90) in the window is entered at (40, 10), which is (70, 100) in the
// window.
void hover(QWidget* widget)
{
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(inside, widget->mapTo(widget->window(), inside), widget->mapToGlobal(inside));
    // sendEvent delivers before it returns, so an event on the stack is enough.
    QApplication::sendEvent(widget, &enter);
}

// No widths are given, so the defaults of 500 and 1000 apply. With margins of 30, a button added
// without an alignment is offered 440 or 940 px, which shows how it looks when stretched.
TourSceneRegistrar filledButtons({
    .name = QStringLiteral("controls-filled-button"),
    .build = [](QSize) -> QWidget* {
        QVBoxLayout* column = nullptr;
        QWidget* w = page(Qt::white, &column);
        column->addWidget(caption(QStringLiteral("Con icono"), w));
        column->addWidget(new CustomFilledButton(QStringLiteral("Ingresar"), FaGlyph::rightToBracket, w));
        column->addWidget(new CustomFilledButton(QStringLiteral("Verificar"), FaGlyph::userLock, w));
        column->addWidget(caption(QStringLiteral("Sin icono"), w));
        // Zero in place of a glyph stands for a button without an icon.
        column->addWidget(new CustomFilledButton(QStringLiteral("Guardar"), char32_t(0), w));
        column->addWidget(caption(QStringLiteral("Tan estrecho como permite su espaciado lateral"), w));
        auto* tight = new CustomFilledButton(QStringLiteral("Registrar"), FaGlyph::rightToBracket, w);
        // A fixed policy holds the button at its size hint, and the left alignment below keeps it
        // at the edge of the column.
        tight->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        column->addWidget(tight, 0, Qt::AlignLeft);
        // The stretch takes the spare height, so the controls stay together at the top and are not
        // spread over the window.
        column->addStretch();
        return w;
    },
    .height = 520,
});

// Shows the icon buttons at their own width, aligned left, with one held down.
TourSceneRegistrar iconButtons({
    .name = QStringLiteral("controls-icon-button"),
    .build = [](QSize) -> QWidget* {
        QVBoxLayout* column = nullptr;
        QWidget* w = page(AppColors::pageBackground(), &column);
        column->addWidget(new CustomIconButton(QStringLiteral("Nuevo Host"), FaGlyph::plus, w), 0, Qt::AlignLeft);
        column->addWidget(new CustomIconButton(QStringLiteral("Filtrar por fecha"), FaGlyph::calendar, w), 0,
                          Qt::AlignLeft);
        column->addWidget(caption(QStringLiteral("Pulsado"), w));
        auto* pressed = new CustomIconButton(QStringLiteral("Nuevo Host"), FaGlyph::plus, w);
        // afterShow receives only the root, so the name is how it finds this button among the
        // three. It then calls setDown(true), which draws the pressed look without a click and
        // therefore without emitting clicked().
        pressed->setObjectName(QStringLiteral("pressed"));
        column->addWidget(pressed, 0, Qt::AlignLeft);
        column->addStretch();
        return w;
    },
    .afterShow = [](QWidget* root) { root->findChild<CustomIconButton*>(QStringLiteral("pressed"))->setDown(true); },
    .height = 380,
});

// Two links with the same text, so that the only difference in the picture is the hover.
TourSceneRegistrar links({
    .name = QStringLiteral("controls-link-text"),
    .build = [](QSize) -> QWidget* {
        QVBoxLayout* column = nullptr;
        QWidget* w = page(Qt::white, &column);
        column->addWidget(caption(QStringLiteral("Normal"), w));
        column->addWidget(new LinkText(QStringLiteral("Regresar"), w));
        column->addWidget(caption(QStringLiteral("Con el puntero encima"), w));
        auto* hovered = new LinkText(QStringLiteral("Regresar"), w);
        // Found by this name in afterShow, because hover() needs the position the link has once it
        // is laid out.
        hovered->setObjectName(QStringLiteral("hovered"));
        column->addWidget(hovered);
        column->addStretch();
        return w;
    },
    .afterShow = [](QWidget* root) { hover(root->findChild<LinkText*>(QStringLiteral("hovered"))); },
    .height = 260,
});

// Shows the input field empty, focused, failing and disabled in one column. Focus is the one state
// that has to wait for afterShow; the others are set while building.
TourSceneRegistrar inputs({
    .name = QStringLiteral("controls-input"),
    .build = [](QSize) -> QWidget* {
        QVBoxLayout* column = nullptr;
        QWidget* w = page(Qt::white, &column);
        column->addWidget(caption(QStringLiteral("Vacío"), w));
        column->addWidget(
            new CustomInputField(CustomInputs::loginInputDecoration(QStringLiteral("Ingrese su correo"),
                                                                    FaGlyph::envelope, QStringLiteral("Correo")),
                                 w));
        column->addWidget(caption(QStringLiteral("Con el foco"), w));
        auto* focused =
            new CustomInputField(CustomInputs::loginInputDecoration(QStringLiteral("*********"), FaGlyph::lock,
                                                                    QStringLiteral("Contraseña")),
                                 w);
        // Has to match the name that afterShow searches for, since the result is used there
        // without a null check.
        focused->setObjectName(QStringLiteral("focused"));
        focused->setText(QStringLiteral("secreto"));
        // Masks the text, so the picture shows a filled password field.
        focused->lineEdit()->setEchoMode(QLineEdit::Password);
        column->addWidget(focused);
        column->addWidget(caption(QStringLiteral("Con error, sin foco"), w));
        auto* failing =
            new CustomInputField(CustomInputs::loginInputDecoration(QStringLiteral("Ingrese su correo"),
                                                                    FaGlyph::envelope, QStringLiteral("Correo")),
                                 w);
        failing->setText(QStringLiteral("correo@"));
        // Returns the message whatever the text is, so the error look does not depend on the
        // application's real email rule.
        failing->setValidator([](const QString&) { return QStringLiteral("Email no valido"); });
        // Has to follow setValidator, as it runs the validator just installed. Nobody types or
        // submits here, so the scene asks for the check itself.
        failing->validate();
        column->addWidget(failing);
        column->addWidget(caption(QStringLiteral("Desactivado"), w));
        auto* disabled =
            new CustomInputField(CustomInputs::loginInputDecoration(QStringLiteral("Nombre del host"), FaGlyph::server,
                                                                    QStringLiteral("Nombre")),
                                 w);
        disabled->setEnabled(false);
        column->addWidget(disabled);
        column->addStretch();
        return w;
    },
    .afterShow =
        [](QWidget* root) {
            // A field gets keyboard focus only in the active window, so the window is activated
            // before setFocus.
            root->activateWindow();
            root->findChild<CustomInputField*>(QStringLiteral("focused"))->lineEdit()->setFocus();
        },
    .height = 620,
});

// Shows the heading and sample text styles, with the heading repeated in white.
TourSceneRegistrar labels({
    .name = QStringLiteral("controls-labels"),
    .build = [](QSize) -> QWidget* {
        QVBoxLayout* column = nullptr;
        QWidget* w = page(Qt::white, &column);
        column->setSpacing(12);
        column->addWidget(styled(QStringLiteral("Hosts"), CustomLabels::h1(), w));
        // White text would vanish on the white page, so the second heading gets a blue panel with
        // a layout of its own.
        auto* panel = new QWidget(w);
        panel->setAutoFillBackground(true);
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, AppColors::brandBlue());
        panel->setPalette(pal);
        auto* panelLayout = new QVBoxLayout(panel);
        // withColor is applied to the style before styled() uses it, so the first heading keeps
        // its own colour.
        panelLayout->addWidget(styled(QStringLiteral("Usuarios"), CustomLabels::h1().withColor(Qt::white), panel));
        column->addWidget(panel);
        column->addWidget(styled(QStringLiteral("Servidor de pruebas (title)"), MyTextSample::title(), w));
        column->addWidget(styled(QStringLiteral("192.168.1.10:22 (body1)"), MyTextSample::body1(), w));
        column->addStretch();
        return w;
    },
    .height = 360,
});

// Uses the brand blue as background and a margin of 10 instead of 30.
TourSceneRegistrar separators({
    .name = QStringLiteral("controls-text-separator"),
    .build = [](QSize) -> QWidget* {
        QVBoxLayout* column = nullptr;
        QWidget* w = page(AppColors::brandBlue(), &column, 10);
        column->setSpacing(10);
        for (const char* text : {"Main", "Cuenta", "Exit"}) {
            column->addWidget(new TextSeparator(QString::fromLatin1(text), w));
            // Leaves room under each separator, where a group of entries would follow.
            column->addSpacing(40);
        }
        column->addStretch();
        return w;
    },
    .height = 260,
});

// Compares a card with a title, one without, and one whose title is too long for narrow windows.
TourSceneRegistrar cards({
    .name = QStringLiteral("controls-white-card"),
    .build = [](QSize) -> QWidget* {
        QVBoxLayout* column = nullptr;
        QWidget* w = page(AppColors::pageBackground(), &column, 10);
        // With no spacing in the layout, any gap seen between the cards comes from the cards
        // themselves.
        column->setSpacing(0);
        auto* body = new QLabel(QStringLiteral("Contenido de la tarjeta con título."));
        column->addWidget(new WhiteCard(body, QStringLiteral("Servidores guardados"), QMargins(10, 10, 10, 10), w));
        auto* plain = new QLabel(QStringLiteral("Una tarjeta sin título muestra solo su contenido."));
        // An empty title string asks for a card that shows only its content.
        column->addWidget(new WhiteCard(plain, QString(), QMargins(10, 10, 10, 10), w));
        auto* longBody = new QLabel(QStringLiteral("El título largo se reduce para caber en el ancho."));
        // With margins of 10, the card is offered 480 px in the 500 window and 980 px in the 1000
        // one, so the two pictures show the same title under different room.
        column->addWidget(new WhiteCard(
            longBody, QStringLiteral("Un título muy largo que no cabe en el ancho de la tarjeta en ventanas estrechas"),
            QMargins(10, 10, 10, 10), w));
        column->addStretch();
        return w;
    },
    .height = 420,
});

// Builds a window with a notice area but shows no notice yet. The kind and text travel to
// showTourNotice() as dynamic properties on the area, because the afterShow step is a plain
// function that receives only the root.
QWidget* noticeWindow(NoticeKind kind, const QString& text)
{
    QVBoxLayout* column = nullptr;
    QWidget* w = page(AppColors::pageBackground(), &column);
    column->addWidget(styled(QStringLiteral("Hosts"), CustomLabels::h1(), w));
    column->addStretch();
    auto* area = new NoticeArea(w, WidgetLooks::notices());
    area->setObjectName(QStringLiteral("notices"));
    // Stored as an int, which a property holds without registering the enum; showTourNotice
    // converts it back.
    area->setProperty("tourKind", int(kind));
    area->setProperty("tourText", text);
    return w;
}

// Shows the notice that noticeWindow() prepared, once the window is on screen. It works only on a
// root from that function: the area is found by its name and both properties are read without a
// check.
void showTourNotice(QWidget* root)
{
    auto* area = root->findChild<NoticeArea*>(QStringLiteral("notices"));
    area->showNotice(NoticeKind(area->property("tourKind").toInt()), area->property("tourText").toString());
}

// A short, one-sentence text, in contrast to the long one of the error scene.
TourSceneRegistrar successNotice({
    .name = QStringLiteral("notice-success"),
    .build = [](QSize) { return noticeWindow(NoticeKind::Success, QStringLiteral("Host creado correctamente")); },
    .afterShow = showTourNotice,
    .height = 400,
});

TourSceneRegistrar errorNotice({
    .name = QStringLiteral("notice-error"),
    .build =
        [](QSize) {
            // The text is long on purpose, so that line wrapping can be seen; the source splits it
            // into two literals that the compiler joins.
            return noticeWindow(NoticeKind::Error,
                                QStringLiteral("Error en el GET: no se pudo contactar con el servidor. Un texto "
                                               "largo pasa a la línea siguiente."));
        },
    .afterShow = showTourNotice,
    .height = 400,
});

// Shows the dots at three fixed moments of their animation, then a smaller blue set inside a card.
// Taken at 500 only.
TourSceneRegistrar dots({
    .name = QStringLiteral("progress-dots"),
    .build = [](QSize) -> QWidget* {
        QVBoxLayout* column = nullptr;
        QWidget* w = page(AppColors::darkBlue(), &column);
        const qreal phases[] = {0.0, 0.25, 0.5};
        for (qreal phase : phases) {
            auto* indicator = new ThreeBounceIndicator(30, Qt::white, w);
            // Freezing the phase gives the same dots in each run, however long the window took to
            // appear.
            indicator->setFrozenPhase(phase);
            column->addWidget(indicator, 0, Qt::AlignHCenter);
        }
        auto* blue = new ThreeBounceIndicator(20, AppColors::brandBlue());
        // An empty title and zero margins leave the card with nothing but the dots.
        auto* card = new WhiteCard(blue, QString(), QMargins(), w);
        column->addWidget(card, 0, Qt::AlignHCenter);
        column->addStretch();
        return w;
    },
    .widths = {500},
    .height = 360,
});

} // namespace
