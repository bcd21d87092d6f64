/*
 * Asks for a procedure name, an application and a set of tool histories, working on a SAVEWORKINFO
 * that the caller owns. The constructor builds the controls by hand, lists the .qsn files of the
 * application folder and reads the history and selection flags from that structure. Accepting with
 * a name writes the name, application and flags back before the dialog closes; cancelling leaves
 * the structure as it was. Controls carry their id as object name, which is how they are found
 * again.
 */
#include "shell/save_work_dialog.h"

#include "shell/shell_object.h"
#include "shell/shell_strings.h"

#include "platform/engineif/czolapp.h"
#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/template_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <type_traits>

namespace zolva::shell {

namespace ui = zolva::ui;

QString GetQSNFolder()
{
    return zolva::engineif::GETQSNPATH();
}

namespace {

template <typename W>
W* place(W* widget, int id, int x, int y, int cx, int cy)
{
    QRect rect = ui::dialogUnitsToPixels(x, y, cx, cy);
    // A text wider in this font than its place keeps its whole width rather than being cut.
    if constexpr (std::is_same_v<W, QLabel> || std::is_same_v<W, QCheckBox>)
        rect.setWidth(std::max(rect.width(), widget->sizeHint().width()));
    widget->setGeometry(rect);
    widget->setObjectName(QString::number(id));
    return widget;
}

QString baseName(const QString& file)
{
    return QFileInfo(file).completeBaseName();
}

}  // namespace

// info is held by reference, so it must outlive the dialog.
CSaveWorkDlg::CSaveWorkDlg(QWidget* parent, SAVEWORKINFO& info) : QDialog(parent), info_(info)
{
    setWindowTitle(QStringLiteral("Save Work"));
    setFixedSize(ui::dialogUnitsToPixels(0, 0, 202, 155).size());

    place(new QLabel(QStringLiteral("Saved Zolexec Name:"), this), 102, 7, 3, 79, 8);
    name_ = place(new ui::CFileNameEdit(this), savework::NameEdit, 6, 15, 83, 12);
    name_->setMaxLength(8);
    // textEdited comes from the user's editing, not from setText, so the upper-casing does not
    // call itself. setText moves the cursor to the end, hence the saved position.
    connect(name_, &QLineEdit::textEdited, name_, [this](const QString& text) {
        const int cursor = name_->cursorPosition();
        name_->setText(text.toUpper());
        name_->setCursorPosition(cursor);
    });
    place(new QLabel(QStringLiteral("Application Name:"), this), savework::ApplicationLabel, 108, 4, 71, 8);
    applications_ = place(new QComboBox(this), savework::ApplicationCombo, 107, 15, 85, 12);
    place(new QGroupBox(QStringLiteral("Save Selections"), this), savework::SelectionsGroup, 7, 28, 186, 103)->lower();

    QStringList files;
    zolva::engineif::CDOSFINDFILE(QStringLiteral("*.qsn"), GetQSNFolder()).GETNEWFILENAMELIST(files);
    QStringList names;
    for (const QString& file : files)
        names.append(baseName(file));
    names.sort(Qt::CaseInsensitive);
    applications_->addItems(names);
    const QString current = CShellServices().GetCurrentApplication();
    const QString wanted = current.isEmpty() ? QStringLiteral("SESSION") : baseName(current);
    // A prefix match without regard to case; with no match the combo box stays on its first entry,
    // if it has one.
    const int found = applications_->findText(wanted, Qt::MatchStartsWith);
    if (found >= 0)
        applications_->setCurrentIndex(found);

    for (std::size_t i = 0; i < savework::kCheckBoxes.size(); ++i) {
        const savework::CheckBoxSpec& spec = savework::kCheckBoxes[i];
        QCheckBox* box =
            place(new QCheckBox(QString::fromLatin1(spec.text), this), spec.controlId, spec.x, spec.y, 40, 10);
        // Two indexes are in use: checks_ follows the table row, info_ the tool id, so row 0 (Set)
        // reads flag 11.
        const auto tool = static_cast<std::size_t>(spec.toolId);
        box->setChecked(info_.selected[tool]);
        box->setEnabled(info_.hasHistory[tool]);
        checks_[i] = box;
    }

    auto* ok = place(new QPushButton(QStringLiteral("OK"), this), 1, 101, 137, 40, 14);
    auto* cancel = place(new QPushButton(QStringLiteral("Cancel"), this), 2, 152, 137, 40, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CSaveWorkDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSaveWorkDlg::reject);
    name_->setFocus();
}

CSaveWorkDlg::~CSaveWorkDlg() = default;

QWidget* CSaveWorkDlg::control(int id) const
{
    // Relies on place having named each control with its id in decimal.
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CSaveWorkDlg::accept()
{
    const QString name = name_->text();
    if (name.isEmpty()) {
        // Ids 20703 and 20489 also name commands (Servers, Run), so their texts are given here.
        const int answer = ui::messageBox(QStringLiteral("Type a name for the procedure of the saved work."),
                                          ui::MB_RETRYCANCEL | ui::MB_ICONSTOP, QStringLiteral("Save Work"));
        // Retry keeps the dialog open; any other answer ends it as cancelled, with info_
        // untouched.
        if (answer == ui::IDRETRY) {
            name_->setFocus();
            return;
        }
        reject();
        return;
    }
    info_.procedureName = name;
    // The name edit limits itself to 8 characters; the file names in the list have no such limit,
    // so the cut is made here.
    info_.applicationName = applications_->currentText().left(8);
    for (std::size_t i = 0; i < savework::kCheckBoxes.size(); ++i)
        info_.selected[static_cast<std::size_t>(savework::kCheckBoxes[i].toolId)] = checks_[i]->isChecked();
    // Called last, so that info_ is complete when the dialog ends as accepted.
    QDialog::accept();
}

}  // namespace zolva::shell
