// The shared controls: the 600 px breakpoint of the filled button, buttons without icon, the
// link, the field outline by state, the section title and the card; plus the packaged fonts.
#include "platform/dots/ThreeBounceIndicator.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/buttons/CustomFilledButton.h"
#include "ui/widgets/buttons/CustomIconButton.h"
#include "ui/widgets/buttons/LinkText.h"
#include "ui/widgets/cards/WhiteCard.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/inputs/CustomInputs.h"
#include "ui/widgets/labels/CustomLabels.h"
#include "ui/widgets/labels/FittedLabel.h"
#include "ui/widgets/TextSeparator.h"

#include <QEnterEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Sends the events straight to the widget without moving the pointer. sendEvent() returns after
// delivery, so the caller can check the new state on the next line.
void hover(QWidget* widget, bool inside)
{
    if (inside) {
        const QPointF at(2, 2);
        QEnterEvent enter(at, at, widget->mapToGlobal(at));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

// Returns the unrounded width in the widget's own font, so expected sizes can be computed exactly
// and rounded up in the same place as in the control.
qreal textWidth(const QWidget* widget, const QString& text)
{
    return QFontMetricsF(widget->font()).horizontalAdvance(text);
}

} // namespace

class TestSharedControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other tests, which measure text and draw glyphs with these fonts. A
    // family that fails to load stops the whole run here instead of showing up later as odd
    // widths.
    void initTestCase()
    {
        const QStringList families = Fonts::loadAll();
        for (const QString& family :
             {Fonts::poppinsFamily(), Fonts::montserratAlternatesFamily(), Fonts::robotoFamily(), Fonts::iconFamily()})
            QVERIFY2(families.contains(family), qPrintable(family + " not among " + families.join(", ")));
    }

    void packagedFontsAreUsable_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::newRow("poppins medium") << Fonts::poppins(18, QFont::Medium) << "Poppins" << int(QFont::Medium);
        QTest::newRow("poppins extra-light")
            << Fonts::poppins(14, QFont::ExtraLight) << "Poppins" << int(QFont::ExtraLight);
        // No weight is passed here or for Roboto below, so these rows also pin the default weight,
        // which is bold for both.
        QTest::newRow("montserrat alternates")
            << Fonts::montserratAlternates(50) << "Montserrat Alternates" << int(QFont::Bold);
        QTest::newRow("roboto bold") << Fonts::roboto(15) << "Roboto" << int(QFont::Bold);
    }

    void packagedFontsAreUsable()
    {
        QFETCH(QFont, font);
        QFETCH(QString, family);
        QFETCH(int, weight);
        // QFont merely repeats what was asked for; QFontInfo reports the font actually matched, so
        // a silent fallback to another family or weight shows up.
        const QFontInfo info(font);
        QCOMPARE(info.family(), family);
        QCOMPARE(int(info.weight()), weight);
    }

    void iconFontPaintsGlyphsInTheirColour()
    {
        QVERIFY(IconFont::hasGlyph(FaGlyph::gauge));
        const QColor blue = AppColors::darkBlue();
        const QImage image = IconFont::pixmap(FaGlyph::gauge, 50, blue).toImage();
        QCOMPARE(image.size(), QSize(50, 50));
        // Counts the fully opaque pixels. Half-covered pixels at the glyph's edges are left out,
        // as their colour may be rounded when alpha is low.
        int solid = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() == 255) {
                    QCOMPARE(image.pixelColor(x, y).rgb(), blue.rgb());
                    ++solid;
                }
        // Without this an empty image would pass, since the loop would have nothing to compare.
        // The floor is 200 of the 2500 pixels.
        QVERIFY(solid > 200);
    }

    void filledButtonSidePaddingFollowsTheWindow_data()
    {
        // The side padding expected at that window width: 599 still gets 60 and 600 already gets
        // 20, so the limit itself belongs to the wide side.
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("padding");
        QTest::newRow("narrow 320") << 320 << 60;
        QTest::newRow("edge 599") << 599 << 60;
        QTest::newRow("edge 600") << 600 << 20;
        QTest::newRow("601") << 601 << 20;
        QTest::newRow("wide 1400") << 1400 << 20;
    }

    void filledButtonSidePaddingFollowsTheWindow()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, padding);
        QWidget window;
        window.resize(windowWidth, 400);
        auto* layout = new QVBoxLayout(&window);
        auto* button = new CustomFilledButton(QStringLiteral("Ingresar"), FaGlyph::rightToBracket);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(button->horizontalPadding(), padding);
        QCOMPARE(button->height(), 60);
        // As wide as the parent allows, and never narrower than content plus side spacing.
        QCOMPARE(button->width(),
                 window.width() - layout->contentsMargins().left() - layout->contentsMargins().right());
        // The text plus 20 and 10 px for the icon and its gap.
        const qreal content = textWidth(button, QStringLiteral("Ingresar")) + 20 + 10;
        // The content is rounded up before the padding is added on both sides. A content of 100.4
        // px in a narrow window gives 101 + 2 * 60 = 221.
        QCOMPARE(button->sizeHint().width(), qCeil(content) + 2 * padding);
    }

    void filledButtonPaddingChangesWhileResizing()
    {
        QWidget window;
        window.resize(700, 400);
        auto* layout = new QVBoxLayout(&window);
        auto* button = new CustomFilledButton(QStringLiteral("Guardar"));
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Remembered at 20 px of padding per side, as the base for the comparison after the window
        // shrinks.
        const int wideHint = button->sizeHint().width();
        QCOMPARE(button->horizontalPadding(), 20);

        window.resize(599, 400);
        QTRY_COMPARE(button->horizontalPadding(), 60);
        // The padding goes from 20 to 60 on each of two sides, so the hint grows by 2 * 40 = 80.
        // The content is the same, so its width cancels out.
        QCOMPARE(button->sizeHint().width(), wideHint + 80);
        window.resize(600, 400);
        QTRY_COMPARE(button->horizontalPadding(), 20);

        // Moved into another, narrow window: it follows the new one.
        QWidget narrow;
        narrow.resize(400, 300);
        auto* narrowLayout = new QVBoxLayout(&narrow);
        // Adding the button to this layout makes it a child of the other window, so it must stop
        // measuring itself against the first one, which is still 600 px wide.
        narrowLayout->addWidget(button);
        narrow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&narrow));
        QCOMPARE(button->horizontalPadding(), 60);
    }

    void buttonsWithoutIconHaveNoGap_data()
    {
        QTest::addColumn<bool>("filled");
        // The value 0 stands for no icon.
        QTest::addColumn<char32_t>("glyph");
        QTest::newRow("filled, no icon") << true << char32_t(0);
        QTest::newRow("filled, icon") << true << FaGlyph::userLock;
        QTest::newRow("pill, icon") << false << FaGlyph::plus;
    }

    void buttonsWithoutIconHaveNoGap()
    {
        QFETCH(bool, filled);
        QFETCH(char32_t, glyph);
        const QString text = QStringLiteral("Guardar");
        // The button gets no parent, so this pointer deletes it. It is kept under the base type
        // because the two branches create different classes.
        std::unique_ptr<QAbstractButton> button;
        QRectF content;
        if (filled) {
            auto* b = new CustomFilledButton(text, glyph);
            // Much wider than the content, so the centring check below means something: content
            // pushed to the left would fail it.
            b->resize(500, 60);
            content = b->contentRect();
            button.reset(b);
        } else {
            auto* b = new CustomIconButton(text, glyph);
            b->resize(b->sizeHint());
            content = b->contentRect();
            button.reset(b);
            // 20 px of space on every side of the content.
            QCOMPARE(b->sizeHint(), QSize(qCeil(content.width()) + 40, qCeil(content.height()) + 40));
        }
        // With no glyph neither the icon nor the gap may take up room, so the content is exactly
        // as wide as the text.
        const qreal expected = textWidth(button.get(), text) + (glyph ? 20 + 10 : 0);
        QCOMPARE(content.width(), expected);
        // Centred.
        QCOMPARE(content.center().x(), button->width() / 2.0);
    }

    void pillButtonIsTranslucentWhilePressed()
    {
        CustomIconButton button(QStringLiteral("Nuevo Host"), FaGlyph::plus);
        QCOMPARE(button.backgroundColor(), AppColors::brandBlue());
        // Sets the pressed state directly, without a mouse event or a shown window.
        button.setDown(true);
        // rgb() reports full opacity whatever the alpha is, so this compares the hue alone; the
        // transparency is checked separately.
        QCOMPARE(button.backgroundColor().rgb(), AppColors::brandBlue().rgb());
        // About 70 % of full opacity: 0.7 * 255 = 178.5, rounded up to 179.
        QCOMPARE(button.backgroundColor().alpha(), 179);
        button.setDown(false);
        QCOMPARE(button.backgroundColor().alpha(), 255);
    }

    void linkUnderlinesOnHoverAndRunsItsAction()
    {
        // Declared before the window, so it outlives the link whose action holds a reference to
        // it.
        int runs = 0;
        QWidget window;
        window.resize(300, 200);
        auto* link = new LinkText(
            QStringLiteral("Regresar"), [&runs] { ++runs; }, &window);
        link->move(40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Parks the pointer well away from the link, which starts at (40, 40). Otherwise a pointer
        // that happened to rest there would underline it from the start.
        QTest::mouseMove(&window, QPoint(250, 150));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(link->palette().color(QPalette::WindowText), AppColors::linkGrey());
        QCOMPARE(link->font().pixelSize(), 16);
        QCOMPARE(link->contentsMargins(), QMargins(10, 5, 10, 5));

        // Simulated pointer moves can take a turn of the event loop to become enter and leave
        // events, so these checks retry instead of looking once.
        QTRY_VERIFY(!link->isUnderlined());
        QTest::mouseMove(link, QPoint(5, 5));
        QTRY_VERIFY(link->isUnderlined());
        QTest::mouseMove(&window, QPoint(250, 150));
        QTRY_VERIFY(!link->isUnderlined());
        // Also when only the enter and leave events arrive (the pointer jumps in and out).
        hover(link, true);
        QVERIFY(link->isUnderlined());
        hover(link, false);
        QVERIFY(!link->isUnderlined());

        // The action and the signal are two separate outlets for a click, and each must fire
        // exactly once.
        QSignalSpy pressed(link, &LinkText::pressed);
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(runs, 1);
        QCOMPARE(pressed.count(), 1);
        // A press that is dragged off the link before release does nothing.
        QTest::mousePress(link, Qt::LeftButton, {}, QPoint(5, 5));
        // The release goes to the link, as it would while the mouse is held, but at a point 30 px
        // beyond its right edge. The count therefore stays at 1 from the click before.
        QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(link->width() + 30, 5));
        QCOMPARE(runs, 1);
    }

    void outlineColourByState_data()
    {
        // The rows fix an order of precedence: disabled wins over everything, then focus wins over
        // an error, and an error shows red only on an enabled field without focus.
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QColor>("colour");
        const QColor blue = AppColors::brandBlue();
        QTest::newRow("enabled") << true << false << false << blue;
        QTest::newRow("focused") << true << true << false << blue;
        QTest::newRow("error without focus") << true << false << true << QColor(0xF7, 0x24, 0x24);
        QTest::newRow("error with focus") << true << true << true << blue;
        QTest::newRow("disabled") << false << false << false << QColor(Qt::black);
        QTest::newRow("disabled with error") << false << false << true << QColor(Qt::black);
    }

    void outlineColourByState()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, focused);
        QFETCH(bool, error);
        QFETCH(QColor, colour);
        QCOMPARE(CustomInputs::outlineColor(enabled, focused, error), colour);
    }

    void failingFieldIsRedUntilFocused()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // A second field, so that the focus has somewhere else to go.
        auto* other = new QLineEdit(&window);
        layout->addWidget(other);
        auto* field =
            new CustomInputField(CustomInputs::loginInputDecoration(QStringLiteral("Ingrese su correo"),
                                                                    FaGlyph::envelope, QStringLiteral("Correo")),
                                 &window);
        // An empty result means the text is valid; anything else is the message to show.
        field->setValidator([](const QString& text) {
            return text.contains(QLatin1Char('@')) ? QString() : QStringLiteral("Email no valido");
        });
        layout->addWidget(field);
        window.show();
        // Waits for the window to be active, not merely exposed, because a widget gets real
        // keyboard focus only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();

        QCOMPARE(field->outlineColor(), AppColors::brandBlue());
        QCOMPARE(field->lineEdit()->placeholderText(), QStringLiteral("Ingrese su correo"));
        field->setText(QStringLiteral("ana"));
        // validate() is called by hand, as automatic validation is not switched on until the end
        // of this test.
        QVERIFY(!field->validate());
        QCOMPARE(field->errorText(), QStringLiteral("Email no valido"));
        // The pointer is used again after the text is fixed, so the label has to be hidden then,
        // not deleted.
        auto* message = field->findChild<QLabel*>(QStringLiteral("fieldError"));
        QTRY_VERIFY(message->isVisible());
        QVERIFY(message->geometry().top() >= field->boxRect().bottom());
        QCOMPARE(field->outlineColor(), QColor(0xF7, 0x24, 0x24));
        // outlineColor() says what the field intends, the pixel what it paints; both are checked
        // in case one changes without the other.
        QCOMPARE(outlinePixel(*field), QColor(0xF7, 0x24, 0x24));

        field->setFocus();
        // Focus given to the field must end up in the line edit inside it, where the typing
        // happens.
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        QCOMPARE(field->outlineColor(), AppColors::brandBlue());
        QCOMPARE(outlinePixel(*field), AppColors::brandBlue());
        other->setFocus();
        // Nothing validates again here: the error was kept while the field had focus, and the red
        // returns as soon as focus leaves.
        QTRY_COMPARE(field->outlineColor(), QColor(0xF7, 0x24, 0x24));

        // Fixing the text and validating again clears the message.
        field->setText(QStringLiteral("ana@example.com"));
        QVERIFY(field->validate());
        QVERIFY(!message->isVisible());
        QCOMPARE(field->outlineColor(), AppColors::brandBlue());

        // On-the-spot validation re-checks on every edit.
        field->setAutoValidate(true);
        field->setText(QStringLiteral("ana"));
        // No call to validate() since the edit, so the error can come only from the automatic
        // check.
        QVERIFY(field->hasError());
    }

    void textSeparatorShowsCapitals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Main") << "Main"
                              << "MAIN";
        QTest::newRow("Cuenta") << "Cuenta"
                                << "CUENTA";
        QTest::newRow("Exit") << "Exit"
                              << "EXIT";
        // Needs capitals beyond ASCII: "ó" has to become "Ó".
        QTest::newRow("accents") << "configuración"
                                 << "CONFIGURACIÓN";
    }

    void textSeparatorShowsCapitals()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        TextSeparator separator(text);
        QCOMPARE(separator.text(), shown);
        QCOMPARE(separator.font().pixelSize(), 14);
        QCOMPARE(separator.font().weight(), QFont::Medium);
        // Stored in 1/64 px steps.
        QVERIFY(qAbs(separator.font().letterSpacing() - 1.2) <= 1.0 / 64);

        // Over black: the bottom line is white at 10 %.
        separator.resize(200, separator.sizeHint().height());
        QImage image(separator.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        // Without the flag for the window background, the black filled in above stays visible
        // behind the translucent line.
        separator.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor line = image.pixelColor(100, separator.height() - 1);
        // White at 10 % over black gives 0.1 * 255 = 25.5, about 26, with 2 steps allowed for
        // rounding. Equal red and blue rule out a tinted line.
        QVERIFY2(qAbs(line.red() - 26) <= 2 && line.red() == line.blue(), qPrintable(line.name()));
    }

    void whiteCardDividerOnlyWithTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("without title") << QString();
        QTest::newRow("with title") << QStringLiteral("Servidores");
    }

    void whiteCardDividerOnlyWithTitle()
    {
        QFETCH(QString, title);
        auto* content = new QLabel(QStringLiteral("contenido"));
        // Four different margins, so that two swapped sides cannot go unnoticed.
        WhiteCard card(content, title, QMargins(10, 12, 14, 16));
        card.resize(400, card.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));

        QCOMPARE(card.content(), content);
        // The margins lie outside the panel: on a card 400 px wide it starts at x = 10 and is 400
        // - 10 - 14 = 376 px wide.
        QCOMPARE(card.panel()->geometry(), card.rect().marginsRemoved(QMargins(10, 12, 14, 16)));
        // Looked up by object name through all levels of children, so a second divider would be
        // found too.
        const QList<QWidget*> dividers = card.findChildren<QWidget*>(QStringLiteral("whiteCardDivider"));
        if (title.isEmpty()) {
            QVERIFY(dividers.isEmpty());
            QVERIFY(card.titleLabel() == nullptr);
            // Only the content, 20 px in from the panel's edge.
            QCOMPARE(content->geometry().topLeft(), QPoint(20, 20));
        } else {
            QCOMPARE(dividers.size(), 1);
            QCOMPARE(card.titleLabel()->text(), title);
            QCOMPARE(card.titleLabel()->font().pixelSize(), 15);
            QCOMPARE(card.titleLabel()->geometry().topLeft(), QPoint(20, 20));
            // Title, 5 px, divider, 5 px, content.
            QCOMPARE(dividers.first()->geometry().top(), card.titleLabel()->geometry().bottom() + 1 + 5);
            // QRect::bottom() is the last row inside the rectangle, hence the + 1 to reach the
            // first row below. A divider that covers just row 50 puts the content at 50 + 1 + 5 =
            // 56.
            QCOMPARE(content->geometry().top(), dividers.first()->geometry().bottom() + 1 + 5);
        }
    }

    void longCardTitleShrinksToFit()
    {
        const QString title = QStringLiteral("Un título muy largo que no cabe en el ancho de la tarjeta");
        WhiteCard card(new QLabel(QStringLiteral("x")), title);
        card.resize(200, 200);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        FittedLabel* label = card.titleLabel();
        QVERIFY(label->scale() < 1.0);
        // The scaled text fills the label exactly: a title 400 px wide in a label of 140 px would
        // need a scale of 0.35.
        QCOMPARE(textWidth(label, title) * label->scale(), qreal(label->width()));
        card.resize(1400, 200);
        // With room to spare the scale stops at 1.0; the title is not enlarged to fill the card.
        QTRY_COMPARE(label->scale(), 1.0);
    }

    void headingStyle()
    {
        const TextStyle h1 = CustomLabels::h1();
        QCOMPARE(h1.font.family(), QStringLiteral("Poppins"));
        QCOMPARE(h1.font.pixelSize(), 35);
        QCOMPARE(h1.font.weight(), QFont::DemiBold);
        QCOMPARE(h1.color, AppColors::brandBlue());
        // withColor() returns a changed copy, so it can be called on the const style, and the font
        // has to come through untouched.
        QCOMPARE(h1.withColor(Qt::white).color, QColor(Qt::white));
        QCOMPARE(h1.withColor(Qt::white).font, h1.font);
    }

    void dotsBounceInTurn()
    {
        // Each dot peaks a fifth of the cycle after the one before it, and all share one cycle.
        for (int dot = 0; dot < 3; ++dot) {
            // Peaks at 0.25, 0.45 and 0.65 of the cycle for the three dots.
            const qreal peak = 0.25 + 0.2 * dot;
            QCOMPARE(ThreeBounceIndicator::dotScale(dot, peak), 1.0);
            // Half a cycle after its peak the dot has vanished. For the last dot this is 0.65 +
            // 0.5 = 1.15, so positions past the end of a cycle must wrap round.
            QCOMPARE(ThreeBounceIndicator::dotScale(dot, peak + 0.5), 0.0);
            QVERIFY(qAbs(ThreeBounceIndicator::dotScale(dot, peak + 1.0) - 1.0) < 1e-9);
        }
        QCOMPARE(ThreeBounceIndicator::cycleMs, 1400);
        ThreeBounceIndicator dots(30, Qt::white);
        // Twice as wide as the given size, and as high as it.
        QCOMPARE(dots.sizeHint(), QSize(60, 30));
    }

private:
    // The colour of the outline on the field's left edge, halfway down the box.
    static QColor outlinePixel(CustomInputField& field)
    {
        // Filled with white first, so a spot the field leaves unpainted cannot pass for the blue
        // or the red outline.
        QImage image(field.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        field.render(&image);
        return image.pixelColor(field.boxRect().left(), field.boxRect().center().y());
    }
};

QTEST_MAIN(TestSharedControls)
#include "tst_shared_controls.moc"
