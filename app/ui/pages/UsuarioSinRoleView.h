#pragma once

#include "platform/daterange/DateRange.h"
#include "providers/UsuariosSistemaProvider.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <optional>

class AuthProvider;
class CustomDateRangePicker;
class PagedTable;
class QBoxLayout;
class QVBoxLayout;
class QComboBox;
class QLabel;
class QVBoxLayout;
class SearchText;
class UsuarioAcciones;
class UsuarioDTS;
class WhiteCard;
struct UsuarioRow;

// The administration page of the service's accounts: a search box, a state selector and a
// date-range button over a paged table, inside a white card under the title "Usuarios View".
// It loads the list once when it is made, and makes a new table source from the provider's list
// on every announcement of the provider and on every change of the window's size.
//
// The three filters replace each other (the one applied last decides). A new source gets the
// last filter applied again, so the table always agrees with what the selector, the search box
// or the chosen range show.
class UsuarioSinRoleView : public QWidget {
    Q_OBJECT
public:
    // Wider windows than this get the outer margin of 50 and the title without inset.
    static constexpr int wideFrom = 1300;
    // From this window width the state selector and the date button stand in one row.
    static constexpr int rowFrom = 600;

    UsuarioSinRoleView(UsuariosSistemaProvider& usuarios, AuthProvider& auth, QWidget* parent = nullptr);
    ~UsuarioSinRoleView() override;

    int rowsPerPage() const { return m_rowsPerPage; }
    UsuarioDTS* usersSource() const { return m_source; }
    // The state selector's value; empty stands for "Todos".
    std::optional<QString> stateFilter() const { return m_stateFilter; }

    QLabel* title() const { return m_title; }
    WhiteCard* card() const { return m_card; }
    SearchText* searchText() const { return m_search; }
    QComboBox* stateSelector() const { return m_stateSelector; }
    CustomDateRangePicker* dateButton() const { return m_dateButton; }
    PagedTable* table() const { return m_table; }
    // The action cell of a source row, while that row is on the current page.
    UsuarioAcciones* acciones(int sourceRow) const;
    // True while the selector and the date button share one row.
    bool filtersInRow() const { return m_filtersInRow; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct LastFilter {
        enum class Kind { None, Estado, Nombre, Fecha } kind = Kind::None;
        QString text;
        DateRange range;
    };

    QWidget* buildContent();
    void makeSource();
    void applyLastFilter();
    void chooseState(int index);
    void search(const QString& text);
    void filterDates(const DateRange& range);
    void followWindow();
    void applyLayout(int windowWidth);
    QWidget* actionsFor(const UsuarioRow& row, QWidget* parent);

    UsuariosSistemaProvider& m_usuarios;
    AuthProvider& m_auth;
    int m_rowsPerPage = 10;
    UsuarioDTS* m_source = nullptr;
    std::optional<QString> m_stateFilter;
    LastFilter m_lastFilter;
    QPointer<QWidget> m_window;
    QSize m_windowSize;
    int m_layoutWidth = -1;
    bool m_filtersInRow = true;

    QVBoxLayout* m_outer = nullptr;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_titleLayout = nullptr;
    WhiteCard* m_card = nullptr;
    SearchText* m_search = nullptr;
    QComboBox* m_stateSelector = nullptr;
    CustomDateRangePicker* m_dateButton = nullptr;
    QBoxLayout* m_filters = nullptr;
    PagedTable* m_table = nullptr;
};
