// The grid's window class: registered once for the process (TABLEINSTALL),
// and the plain functions that reach a grid window.
#include "platform/grid/grid_defs.h"
#include "platform/grid/grid_pane.h"

#include <QFontDatabase>

namespace zolva::grid {

namespace {
// Keeps one process-wide flag that gates the making of grid windows, and forwards plain function
// calls to the pane behind a QWidget pointer. TABLEINSTALL has to run before createGridWindow;
// TABLEUNINSTALL stops new grids but leaves existing ones answering calls.
bool registered = false;
}  // namespace

QFont stockFixedFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

int TABLEINSTALL()
{
    registered = true;
    return 0;
}

int TABLEUNINSTALL()
{
    registered = false;
    return 0;
}

bool isGridClassRegistered()
{
    return registered;
}

QWidget* createGridWindow(QWidget* parent)
{
    if (!registered)
        return nullptr;
    auto* grid = new GridPane(parent);
    grid->setObjectName(QString::fromLatin1(kGridClassName));
    return grid;
}

// qobject_cast gives null for a null widget or one that is no GridPane, so such a call returns 0,
// the same value many messages return on success.
GridArg sendGridMessage(QWidget* grid, unsigned message, std::uintptr_t wParam, GridArg lParam)
{
    auto* pane = qobject_cast<GridPane*>(grid);
    return pane ? pane->message(message, wParam, lParam) : 0;
}

int TABLESETCOLHEADING(QWidget* grid, int column, const char* text)
{
    auto* pane = qobject_cast<GridPane*>(grid);
    if (!pane || column < 0 || column >= int(pane->columns().size()))
        return kErrNoCell;
    pane->setColumnHeading(column, text);
    return 0;
}

// -1 stands both for no match and for a widget that is not a grid.
int TABLEFINDCOLHEADING(QWidget* grid, const char* text, int firstColumn)
{
    auto* pane = qobject_cast<GridPane*>(grid);
    return pane ? pane->findColumnHeading(text, firstColumn) : -1;
}

}  // namespace zolva::grid
