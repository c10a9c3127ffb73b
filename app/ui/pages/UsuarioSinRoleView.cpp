#include "ui/pages/UsuarioSinRoleView.h"

#include "datatables/UsuarioDTS.h"
#include "models/AppError.h"
#include "platform/pagedtable/PagedTable.h"
#include "providers/AuthProvider.h"
#include "ui/dialogs/UsuarioEstadoDialog.h"
#include "ui/dialogs/UsuarioModal.h"
#include "ui/dialogs/UsuarioRolDialog.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/StyleSheets.h"
#include "ui/theme/WidgetLooks.h"
#include "ui/widgets/cards/WhiteCard.h"
#include "ui/widgets/inputs/CustomDateRangePicker.h"
#include "ui/widgets/inputs/SearchText.h"
#include "ui/widgets/labels/CustomLabels.h"
#include "ui/widgets/UsuarioAcciones.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

} // namespace

UsuarioSinRoleView::UsuarioSinRoleView(UsuariosSistemaProvider& usuarios, AuthProvider& auth, QWidget* parent)
    : QWidget(parent), m_usuarios(usuarios), m_auth(auth)
{
    setObjectName(QStringLiteral("UsuarioSinRoleView"));

    // The title's inset lives in a layout of its own: a QLabel is a QFrame, which recomputes its
    // contents margins from its frame on every style or font change.
    auto* titleBox = new QWidget(this);
    m_titleLayout = new QVBoxLayout(titleBox);
    m_title = new QLabel(QStringLiteral("Usuarios View"), titleBox);
    CustomLabels::h1().applyTo(m_title);
    m_titleLayout->addWidget(m_title);
    m_card = new WhiteCard(buildContent(), QString(), QMargins(), this);

    m_outer = new QVBoxLayout(this);
    m_outer->setSpacing(0);
    m_outer->addWidget(titleBox);
    m_outer->addWidget(m_card, 1);

    connect(&m_usuarios, &UsuariosSistemaProvider::changed, this, &UsuarioSinRoleView::makeSource);
    installEventFilter(this);

    // First set-up: load without waiting, and show what the provider holds meanwhile (nothing
    // on the first visit, the last loaded list afterwards). A failed load shows no notice.
    m_usuarios.getSinRoles().onFailed(
        this, [](const AppError& error) { qDebug().noquote() << "Users list not loaded:" << error.text(); });
    makeSource();
    followWindow();
}

UsuarioSinRoleView::~UsuarioSinRoleView()
{
    // The table holds a pointer to the source; it goes first.
    delete m_table;
    m_table = nullptr;
}

QWidget* UsuarioSinRoleView::buildContent()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("UsuariosScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(StyleSheets::whiteScrollArea());

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);

    auto* heading = new QLabel(QStringLiteral("Usuarios en el sistema"), column);
    heading->setFont(Fonts::poppins(24, QFont::Medium));
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, AppColors::darkBlue());
    heading->setPalette(palette);
    layout->addWidget(heading);
    layout->addSpacing(20);

    m_search = new SearchText([this](const QString& text) { search(text); }, column);
    layout->addWidget(m_search);
    layout->addSpacing(16);

    m_stateSelector = new QComboBox(column);
    m_stateSelector->setObjectName(QStringLiteral("UsuariosStateSelector"));
    m_stateSelector->setFont(Fonts::poppins(16));
    m_stateSelector->addItem(QStringLiteral("Todos"));
    m_stateSelector->addItem(QStringLiteral("Activo"), QStringLiteral("Activo"));
    m_stateSelector->addItem(QStringLiteral("Desactivado"), QStringLiteral("Desactivado"));
    connect(m_stateSelector, &QComboBox::activated, this, &UsuarioSinRoleView::chooseState);
    m_dateButton = new CustomDateRangePicker([this](const DateRange& range) { filterDates(range); }, column);
    m_filters = new QBoxLayout(QBoxLayout::LeftToRight);
    m_filters->setSpacing(0);
    layout->addLayout(m_filters);
    layout->addSpacing(20);

    m_table = new PagedTable(column);
    m_table->setObjectName(QStringLiteral("UsuariosTable"));
    m_table->setRowsPerPage(m_rowsPerPage);
    m_table->setLook(WidgetLooks::pagedTable(AppColors::brandBlue()));
    m_table->setHeadingFont(Fonts::poppins(16, QFont::Bold));
    m_table->setCellWidgetFactory(UsuarioDTS::ColumnAcciones, [this](int sourceRow, QWidget* parent) {
        return actionsFor(m_source->getRow(sourceRow), parent);
    });
    connect(m_table, &PagedTable::rowsPerPageChanged, this, [this](int rows) {
        m_rowsPerPage = rows > 0 ? rows : 10;
        m_table->setRowsPerPage(m_rowsPerPage);
    });
    layout->addWidget(m_table);
    layout->addStretch(1);

    scroll->setWidget(column);
    return scroll;
}

UsuarioAcciones* UsuarioSinRoleView::acciones(int sourceRow) const
{
    return qobject_cast<UsuarioAcciones*>(m_table->cellWidget(sourceRow, UsuarioDTS::ColumnAcciones));
}

QWidget* UsuarioSinRoleView::actionsFor(const UsuarioRow& row, QWidget* parent)
{
    auto* cell = new UsuarioAcciones(row, parent);
    connect(cell, &UsuarioAcciones::editar, this,
            [this](const UsuarioRef& usuario) { UsuarioModal::open(this, m_usuarios, *usuario); });
    connect(cell, &UsuarioAcciones::privilegiar, this,
            [this](const UsuarioRef& usuario) { UsuarioRolDialog::open(this, m_usuarios, usuario); });
    connect(cell, &UsuarioAcciones::eliminar, this,
            [this](const UsuarioRef& usuario) { UsuarioEstadoDialog::open(this, m_usuarios, usuario); });
    return cell;
}

void UsuarioSinRoleView::makeSource()
{
    AuthProvider* auth = &m_auth;
    auto* source =
        new UsuarioDTS([auth] { return auth->user() ? auth->user()->rol : QString(); }, m_usuarios.usuarios(), this);
    UsuarioDTS* previous = m_source;
    m_source = source;
    applyLastFilter();
    m_table->setSource(source);
    delete previous;
}

void UsuarioSinRoleView::applyLastFilter()
{
    switch (m_lastFilter.kind) {
    case LastFilter::Kind::None:
        break;
    case LastFilter::Kind::Estado:
        m_source->setFiltro(m_lastFilter.text);
        break;
    case LastFilter::Kind::Nombre:
        m_source->setFiltroPorNombre(m_lastFilter.text);
        break;
    case LastFilter::Kind::Fecha:
        m_source->filterByDate(m_lastFilter.range.firstInstant(), m_lastFilter.range.lastInstant());
        break;
    }
}

void UsuarioSinRoleView::chooseState(int index)
{
    const QVariant value = m_stateSelector->itemData(index);
    m_stateFilter = value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    m_lastFilter = {LastFilter::Kind::Estado, m_stateFilter.value_or(QString()), {}};
    m_source->setFiltro(m_lastFilter.text);
}

void UsuarioSinRoleView::search(const QString& text)
{
    m_lastFilter = {LastFilter::Kind::Nombre, text, {}};
    m_source->setFiltroPorNombre(text);
}

void UsuarioSinRoleView::filterDates(const DateRange& range)
{
    m_lastFilter = {LastFilter::Kind::Fecha, QString(), range};
    m_source->filterByDate(range.firstInstant(), range.lastInstant());
}

bool UsuarioSinRoleView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Layouts are swapped around pages at run time: the page may land in another window.
    if (watched == this && (type == QEvent::ParentChange || type == QEvent::Show))
        followWindow();
    if (watched == m_window && type == QEvent::Resize)
        followWindow();
    return QWidget::eventFilter(watched, event);
}

void UsuarioSinRoleView::followWindow()
{
    QWidget* current = window();
    if (current != m_window) {
        if (m_window && m_window != this)
            m_window->removeEventFilter(this);
        m_window = current;
        if (m_window != this)
            m_window->installEventFilter(this);
    }
    const QSize size = m_window->size();
    if (m_windowSize.isValid() && size != m_windowSize)
        makeSource();
    m_windowSize = size;
    applyLayout(size.width());
}

void UsuarioSinRoleView::applyLayout(int windowWidth)
{
    if (windowWidth == m_layoutWidth)
        return;
    m_layoutWidth = windowWidth;
    const bool wide = windowWidth > wideFrom;
    m_outer->setContentsMargins(wide ? QMargins(50, 50, 50, 50) : QMargins());
    m_titleLayout->setContentsMargins(wide ? QMargins() : QMargins(20, 20, 20, 20));
    m_outer->setSpacing(wide ? 20 : 0);

    const bool inRow = windowWidth >= rowFrom;
    if (inRow == m_filtersInRow && m_filters->count() > 0)
        return;
    m_filtersInRow = inRow;
    while (QLayoutItem* item = m_filters->takeAt(0))
        delete item; // spacers only; the widgets stay with their parent
    if (inRow) {
        m_filters->setDirection(QBoxLayout::LeftToRight);
        m_stateSelector->setStyleSheet(StyleSheets::filterSelectorRow());
        m_stateSelector->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_dateButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_filters->addWidget(m_stateSelector, 0, Qt::AlignVCenter);
        m_filters->addStretch(1);
        m_filters->addWidget(m_dateButton, 0, Qt::AlignVCenter);
    } else {
        m_filters->setDirection(QBoxLayout::TopToBottom);
        m_stateSelector->setStyleSheet(StyleSheets::filterSelectorForm());
        m_stateSelector->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_dateButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_filters->addWidget(m_stateSelector);
        m_filters->addSpacing(20);
        m_filters->addWidget(m_dateButton);
    }
}
