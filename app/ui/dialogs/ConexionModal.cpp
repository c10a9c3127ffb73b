#include "ui/dialogs/ConexionModal.h"

#include "models/AppError.h"
#include "providers/AuthProvider.h"
#include "providers/sshConexionProvider.h"
#include "services/NotificationsService.h"
#include "ui/dialogs/HostSignInFields.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/FocusMark.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/BoxShadow.h"
#include "ui/widgets/buttons/CustomFilledButton.h"
#include "ui/widgets/buttons/PasswordToggle.h"
#include "ui/widgets/cards/HostCard.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/inputs/CustomInputs.h"
#include "ui/widgets/labels/CustomLabels.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int selectorIconSize = 24;
constexpr int panelPadding = 20;

// Leading icons of the five fields (solid icon font).
constexpr char32_t glyphServer = 0xF233;
constexpr char32_t glyphGlobe = 0xF0AC;
constexpr char32_t glyphPlug = 0xF1E6;
constexpr char32_t glyphUser = 0xF007;
constexpr char32_t glyphLock = 0xF023;
constexpr char32_t glyphXmark = 0xF00D;

int index(ConexionModal::Field field)
{
    return static_cast<int>(field);
}

} // namespace

ConexionModal::ConexionModal(sshConexionProvider& catalogue, const AuthProvider& auth,
                             const std::optional<Conexiones>& host, QWidget* window)
    : ModalBarrier(window, BoxShadow(AppColors::hostEditorShadow(), QPointF(-2, 0), 12, 0)), m_catalogue(catalogue),
      m_auth(auth)
{
    setObjectName(QStringLiteral("conexionModal"));

    const bool edit = host && !host->_id.isEmpty();
    if (edit) {
        m_id = host->_id;
        m_owner = host->owner;
    }
    m_img = edit && !host->img.isEmpty() ? host->img : defaultIcon();

    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("conexionPanel"));
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, Qt::white);
    box->setPalette(pal);

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(panelPadding, panelPadding, panelPadding, panelPadding);
    column->setSpacing(16);
    column->addWidget(buildHeader());
    addField(Field::Nombre, QStringLiteral("Nombre"), QStringLiteral("Nombre de la conexion"), glyphServer,
             edit ? host->nombre : QString());
    addField(Field::Direccionip, QStringLiteral("Direccion ip / Dominio host"), QStringLiteral("IP / Dominio"),
             glyphGlobe, edit ? host->direccionip : QString());
    addField(Field::Port, QStringLiteral("Puerto"), QStringLiteral("Puerto del host"), glyphPlug,
             edit ? QString::number(host->port) : QStringLiteral("22"));
    addField(Field::Usuario, QStringLiteral("Usuario"), QStringLiteral("Nombre del usuario"), glyphUser,
             edit ? host->usuario : QString());
    addField(Field::Password, QStringLiteral("Password"), QStringLiteral("Password del usuario"), glyphLock,
             edit ? host->password : QString());
    for (CustomInputField* input : m_fields)
        column->addWidget(input);
    m_fields[index(Field::Port)]->setValidator(&ConexionModal::portProblem);
    m_checks.add(m_fields[index(Field::Port)]);

    m_eye = new PasswordToggle;
    m_fields[index(Field::Password)]->setTrailingWidget(m_eye);
    connect(m_eye, &QToolButton::clicked, this, [this] { setPasswordVisible(!m_passwordVisible); });
    setPasswordVisible(false);

    m_signIn = new HostSignInFields(edit ? host : std::nullopt);
    column->addWidget(m_signIn);
    // Enter saves from the sign-in fields too, as from every other field of the editor.
    for (CustomInputField* input : {m_signIn->keyFileField(), m_signIn->agentSocketField()})
        connect(input, &CustomInputField::returnPressed, this, &ConexionModal::save);

    m_save = new CustomFilledButton(QStringLiteral("Guardar"));
    m_save->setOnPressed([this] { save(); });
    column->addSpacing(8);
    column->addWidget(m_save);
    m_saveError = new QLabel;
    m_saveError->setObjectName(QStringLiteral("saveError"));
    m_saveError->setTextFormat(Qt::PlainText);
    m_saveError->setWordWrap(true);
    m_saveError->setFont(CustomInputs::errorFont());
    QPalette errorPal = m_saveError->palette();
    errorPal.setColor(QPalette::WindowText, CustomInputs::errorColor());
    m_saveError->setPalette(errorPal);
    m_saveError->hide();
    column->addWidget(m_saveError);
    column->addStretch();

    auto* scroll = new QScrollArea(box);
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from control to control; the scroll area follows the focus by itself, so it is no
    // stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    form->setAutoFillBackground(false);
    auto* panelLayout = new QVBoxLayout(box);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(scroll);

    setPanel(box);
}

ConexionModal* ConexionModal::open(QWidget* window, sshConexionProvider& catalogue, const AuthProvider& auth,
                                   const std::optional<Conexiones>& host)
{
    auto* modal = new ConexionModal(catalogue, auth, host, window->window());
    modal->show();
    modal->raise();
    modal->field(Field::Nombre)->setFocus(Qt::OtherFocusReason);
    return modal;
}

const QStringList& ConexionModal::iconPaths()
{
    static const QStringList paths{
        QStringLiteral("assets/icons/sound_file.svg"), QStringLiteral("assets/icons/server.svg"),
        QStringLiteral("assets/icons/excel_file.svg"), QStringLiteral("assets/icons/windows.svg"),
        QStringLiteral("assets/icons/ubuntu.svg"),
    };
    return paths;
}

QWidget* ConexionModal::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);

    auto* title = new QLabel(QStringLiteral("Host"), header);
    CustomLabels::h1().withColor(AppColors::accentBlue()).applyTo(title);

    m_iconSelector = new QComboBox(header);
    m_iconSelector->setObjectName(QStringLiteral("iconSelector"));
    m_iconSelector->setIconSize(QSize(selectorIconSize, selectorIconSize));
    m_iconSelector->setCursor(Qt::PointingHandCursor);
    for (const QString& path : iconPaths()) {
        const QPixmap icon = HostCard::hostIcon(path, selectorIconSize, AppColors::accentBlue(), devicePixelRatioF());
        m_iconSelector->addItem(QIcon(icon), QString(), path);
    }
    // A record may name an icon we do not ship; then nothing is chosen until the user picks one.
    m_iconSelector->setCurrentIndex(int(iconPaths().indexOf(m_img)));
    connect(m_iconSelector, &QComboBox::activated, this,
            [this](int chosen) { m_img = m_iconSelector->itemData(chosen).toString(); });

    m_closeButton = new QToolButton(header);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setIcon(IconFont::icon(glyphXmark, AppColors::darkGrey()));
    m_closeButton->setIconSize(QSize(22, 22));
    m_closeButton->setToolTip(QStringLiteral("Cerrar"));
    m_closeButton->setStyleSheet(FocusMark::iconButtonRule(AppColors::brandBlue()));
    connect(m_closeButton, &QToolButton::clicked, this, &ConexionModal::dismiss);

    row->addWidget(title);
    row->addStretch();
    row->addWidget(m_iconSelector);
    row->addWidget(m_closeButton);
    return header;
}

CustomInputField* ConexionModal::addField(Field which, const QString& label, const QString& hint, char32_t icon,
                                          const QString& initial)
{
    auto* input = new CustomInputField(CustomInputs::loginInputDecoration(hint, icon, label));
    input->setText(initial);
    m_values[index(which)] = initial;
    connect(input, &CustomInputField::textChanged, this,
            [this, which](const QString& text) { m_values[index(which)] = text; });
    connect(input, &CustomInputField::returnPressed, this, &ConexionModal::save);
    m_fields[index(which)] = input;
    return input;
}

QString ConexionModal::value(Field which) const
{
    return m_values[index(which)];
}

CustomInputField* ConexionModal::field(Field which) const
{
    return m_fields[index(which)];
}

void ConexionModal::setPasswordVisible(bool visible)
{
    m_passwordVisible = visible;
    m_fields[index(Field::Password)]->lineEdit()->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->showState(visible);
}

QString ConexionModal::portProblem(const QString& text)
{
    bool isNumber = false;
    const qint64 port = text.toLongLong(&isNumber);
    if (!isNumber)
        return QStringLiteral("El puerto debe ser un número");
    // The backend refuses any other port with this same text; checked here, the refusal can
    // stand beside the field instead of arriving as a failed request.
    if (port < 1 || port > 65535)
        return QStringLiteral("El puerto debe estar entre 1 y 65535");
    return {};
}

void ConexionModal::save()
{
    if (!m_checks.check()) {
        NotificationsService::showSnackbarError(m_checks.firstRefused()->errorText());
        return;
    }
    if (const QString problem = m_signIn->problem(); !problem.isEmpty()) {
        NotificationsService::showSnackbarError(problem);
        return;
    }
    m_saveError->hide();
    const qint64 port = value(Field::Port).toLongLong();

    const QString nombre = value(Field::Nombre);
    const QString direccionip = value(Field::Direccionip);
    const QString usuario = value(Field::Usuario);
    const QString password = value(Field::Password);
    QFuture<void> saving;
    QString done;
    if (!m_id) {
        m_owner = m_auth.user() ? m_auth.user()->_id : QString();
        saving = m_catalogue.postConexion(nombre, usuario, m_owner, direccionip, port, password, m_img,
                                          m_signIn->metodosAuth(), m_signIn->localSettings());
        done = QStringLiteral("Creado Exitosamente!");
    } else {
        saving = m_catalogue.actualizarConexion(nombre, usuario, *m_id, direccionip, password, port, m_owner, m_img,
                                                m_signIn->metodosAuthChange(), m_signIn->localSettings());
        done = QStringLiteral("Actualizado Exitosamente!");
    }

    // The catalogue outlives the panel, so the outcome is reported even if the user closed the
    // panel while the request was under way.
    QPointer<ConexionModal> self(this);
    saving
        .then(&m_catalogue,
              [self, done] {
                  NotificationsService::showSnackbar(done);
                  if (self)
                      self->dismiss();
              })
        .onFailed(&m_catalogue, [self](const AppError& error) {
            // The catalogue has told the failure in a notice; the panel keeps what was typed and
            // says it again where the user is looking, so a fix and another "Guardar" is all
            // it takes.
            if (!self)
                return;
            self->m_saveError->setText(error.text());
            self->m_saveError->show();
        });
}

QRect ConexionModal::panelRect() const
{
    const int w = width() >= wideFromWidth ? panelWidth : width();
    return QRect(width() - w, 0, w, height());
}
