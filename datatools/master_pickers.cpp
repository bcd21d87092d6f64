// The master pickers with the database types: the type list behind "&Add >>", the files added
// by "Add to &List", the auto-connect run handed to the engine and watched until its marker
// reaches the status bar, and the masters it generated, moved and registered.
#include "datatools/file_choosers.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/engineif/engine_process.h"
#include "platform/ui/message_box.h"
#include "shell/data_sources.h"
#include "shell/frame_services.h"
#include "shell/shell_object.h"
#include "shell/shell_settings.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimerEvent>

#include <algorithm>
#include <array>

namespace zolva::datatools {

using zolva::engineif::CZOLAPP;
using zolva::engineif::CZOLVA;

namespace {

// Lets the user pick a master, or first bring in new ones by adding data files or by having the
// engine generate them for a database type. AddToList branches on the type: file types go to
// AddDataFiles, server types start an engine procedure that a timer watches through OnTimer until
// the end marker shows in the status bar. Both ways register the files, reopen the application,
// refill the list and select the new name. The run's state lives in waiting_, phase_, ticks_,
// timerId_ and startTime_ between ticks, so the steps must keep their order.
QString text(int id, const char* fallback)
{
    const QString& library = zolva::engineif::GETRESSTRING(id);
    return library.isEmpty() ? QString::fromLatin1(fallback) : library;
}

QString latin(std::string_view view)
{
    return QString::fromLatin1(view.data(), static_cast<qsizetype>(view.size()));
}

QString baseName(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    const qsizetype period = name.lastIndexOf(u'.');
    // A leading period does not start an extension: ".mas" stays whole, while "CAR.OLD.MAS"
    // becomes "CAR.OLD".
    return period <= 0 ? name : name.left(period);
}

QString extension(const QString& name)
{
    const QString file = QFileInfo(name).fileName();
    const qsizetype period = file.lastIndexOf(u'.');
    // The period stays in the result: "CAR.MAS" and the mask "*.MAS" both give ".MAS", so a file
    // name can be compared with a mask.
    return period < 0 ? QString() : file.mid(period);
}

// The server kind of each row of the data-source table; 0 for the rows that are not offered.
constexpr std::array<std::int16_t, 11> kServerKinds{24981, 24983, 24986, 24980, 24980, 24982, 24984, 0, 0, 0, 24985};

// CollectGeneratedMasters passes over these names, so a catalogue file new enough for its time
// test is neither moved nor registered.
constexpr std::array<const char*, 26> kReservedNames{
    "HOLD.MAS",     "TABLIST.MAS", "DBLIST.MAS",  "SYBCOL.MAS",   "SYBCOL.ACX",   "SYBDB.MAS",   "SYBDB.ACX",
    "DATABASE.MAS", "DBCCOL.MAS",  "DBCCOL.ACX",  "DBCTABLE.MAS", "DBCTABLE.ACX", "DBCDB.MAS",   "DBCDB.ACX",
    "ODBCCOL.MAS",  "ODBCCOL.ACX", "ODBCCAT.MAS", "ODBCCAT.ACX",  "DBMAUTH.MAS",  "DBMAUTH.ACX", "DBMCOL.MAS",
    "DBMCOL.ACX",   "ORACOL.MAS",  "ORACOL.ACX",  "ORATABLE.MAS", "ORATABLE.ACX"};

const QString kZolvaType = QStringLiteral("ZOLVA");
const QString kDbaseType = QStringLiteral("dBASE");

// A ";"-list of directories holds the directory as one of its entries (a trailing separator
// aside), not merely as a piece of a longer one.
bool pathHolds(const QString& path, const QString& directory)
{
    // Both sides are cleaned before the comparison. Looking for "/data" in "/data/old;/data/"
    // fails on the first entry and succeeds on the second. Case matters.
    const QString wanted = QDir::cleanPath(directory);
    for (const QString& entry : path.split(u';', Qt::SkipEmptyParts)) {
        if (QDir::cleanPath(entry.trimmed()) == wanted)
            return true;
    }
    return false;
}

// The open-file dialog's filters from a text whose last character separates description and
// pattern pairs ("Master Files (*.mas)|*.mas|").
QStringList fileFilters(const QString& filterText)
{
    QStringList out;
    if (filterText.isEmpty())
        return out;
    // The closing separator is dropped before the split, or it would yield an empty last part.
    // "Master Files (*.mas)|*.mas|" gives two parts and becomes "Master Files (*.mas *.MAS)".
    const QStringList parts = filterText.left(filterText.size() - 1).split(filterText.back());
    // The bound i + 1 leaves out a description that has no pattern after it.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << pattern << pattern.toUpper();
        patterns.removeDuplicates();
        QString description = parts[i];
        // The description's own bracket is cut off because the patterns are appended in a new one.
        if (const qsizetype open = description.indexOf(u'('); open > 0)
            description = description.left(open).trimmed();
        out << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return out;
}

}  // namespace

const std::vector<OfferedDataType>& OfferedDataTypes()
{
    // The list is built on the first call and kept, so references and iterators into it stay valid
    // in later calls.
    static const std::vector<OfferedDataType> offered = [] {
        std::vector<OfferedDataType> out;
        for (const shell::DataSourceRecord& record : shell::kDataSources) {
            // A negative index becomes a huge unsigned number here and fails the size test, so no
            // row outside kServerKinds is read.
            const auto row = static_cast<std::size_t>(record.index);
            if (record.serverFlag == 1 && row < kServerKinds.size() && kServerKinds[row] != 0)
                out.push_back({record.index, kServerKinds[row], latin(record.displayName).left(31)});
        }
        return out;
    }();
    return offered;
}

QStringList DataTypeListNames()
{
    QStringList names;
    for (const OfferedDataType& type : OfferedDataTypes())
        names << type.displayName;
    // These two have no server kind and so are not in OfferedDataTypes; AddToList recognises them
    // by name before it looks for a server.
    names << kZolvaType << kDbaseType;
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool IsReservedCatalogueName(const QString& fileName)
{
    // The whole name with its extension is compared: "hold.mas" is reserved, "HOLD" is not.
    return std::any_of(kReservedNames.begin(), kReservedNames.end(), [&](const char* reserved) {
        return fileName.compare(QLatin1StringView(reserved), Qt::CaseInsensitive) == 0;
    });
}

// --- The suffix -------------------------------------------------------------------------------

CMasterTypeDlg::CMasterTypeDlg(const QString& applicationFile, const QString& caption, unsigned templateId,
                               QWidget* parent)
    : CMasterChooserDlg(applicationFile, caption, templateId, false, parent)
{
    // The suffix box exists only for this template. CNewMasterPickDlg uses suffixes_ without a
    // test, so it has to be created with it.
    if (templateId == kNewMasterPickTemplate) {
        layout()->addWidget(new QLabel(QStringLiteral("Suffix:"), this));
        suffixes_ = new QComboBox(this);
        suffixes_->setObjectName(QString::number(chooserctl::SuffixCombo));
        layout()->addWidget(suffixes_);
    }
}

// --- The type list ----------------------------------------------------------------------------

CMasterTypeListDlg::CMasterTypeListDlg(const QString& applicationFile, const QString& caption, unsigned templateId,
                                       QWidget* parent)
    : CMasterTypeDlg(applicationFile, caption, templateId, parent)
{
    const bool paint = templateId == kDataDescriptionTemplate;
    auto* row = new QHBoxLayout;
    if (paint) {
        assist_ = new QPushButton(QStringLiteral("&Assist"), this);
        assist_->setObjectName(QString::number(chooserctl::Assist));
        row->addWidget(assist_);
        ok_->setText(QStringLiteral("&Paint"));
        connect(assist_, &QPushButton::clicked, this, [this] { OnAssist(); });
    } else {
        ok_->setText(QStringLiteral("&OK"));
    }
    addMore_ = new QPushButton(paint ? QStringLiteral("A&dd >>") : QStringLiteral("&Add >>"), this);
    addMore_->setObjectName(QString::number(chooserctl::AddMore));
    addMore_->setAutoDefault(false);
    row->addWidget(addMore_);
    row->addStretch();
    // The cast is unchecked: the layout made by the base class must be a box layout.
    static_cast<QBoxLayout*>(layout())->addLayout(row);
    typeLabel_ = new QLabel(QStringLiteral("Database Type:"), this);
    typeLabel_->setObjectName(QString::number(chooserctl::TypeLabel));
    types_ = new QListWidget(this);
    types_->setObjectName(QString::number(chooserctl::TypeList));
    addToList_ = new QPushButton(QStringLiteral("Add to &List"), this);
    addToList_->setObjectName(QString::number(chooserctl::AddToList));
    addToList_->setAutoDefault(false);
    layout()->addWidget(typeLabel_);
    layout()->addWidget(types_);
    layout()->addWidget(addToList_);
    for (QWidget* hidden :
         {static_cast<QWidget*>(typeLabel_), static_cast<QWidget*>(types_), static_cast<QWidget*>(addToList_)})
        hidden->hide();
    // The type part starts hidden and disabled; OnAddMore opens it and picking a master closes it
    // again.
    types_->setEnabled(false);
    addToList_->setEnabled(false);
    connect(addMore_, &QPushButton::clicked, this, [this] { OnAddMore(); });
    connect(addToList_, &QPushButton::clicked, this, [this] { AddToList(); });
    connect(types_, &QListWidget::itemDoubleClicked, this, [this] { AddToList(); });
    // Choosing a type or another source of names means no master is picked at that moment, so OK
    // and Assist go off until OnSelectionChanged turns them on.
    connect(types_, &QListWidget::itemSelectionChanged, this, [this] { EnablePickButtons(false); });
    connect(appList_, &QRadioButton::clicked, this, [this] { EnablePickButtons(false); });
    connect(path_, &QRadioButton::clicked, this, [this] { EnablePickButtons(false); });
}

CMasterTypeListDlg::~CMasterTypeListDlg()
{
    // The timer sends its events to this object, so it is stopped before the members it uses go
    // away.
    StopWatchTimer();
}

int CMasterTypeListDlg::DoModal()
{
    // The flag is reset because the dialog can be run again. An accepted result of 1 turns into 2
    // when Assist closed the dialog; other results pass unchanged.
    assisted_ = false;
    const int result = CMasterTypeDlg::DoModal();
    return result == 1 && assisted_ ? 2 : result;
}

void CMasterTypeListDlg::EnablePickButtons(bool enabled)
{
    // The Assist button is made only for the data description template and is null otherwise.
    if (assist_ != nullptr)
        assist_->setEnabled(enabled);
    ok_->setEnabled(enabled);
}

bool CMasterTypeListDlg::OnInitDialog()
{
    CMasterTypeDlg::OnInitDialog();
    types_->clear();
    types_->addItems(DataTypeListNames());
    // This comes after the base class has set up its part, so the dialog opens with OK off.
    EnablePickButtons(false);
    return true;
}

void CMasterTypeListDlg::FillFromPath()
{
    // The application's visible data: its masters and its dBASE files, each name once and without
    // its extension.
    QString mask;
    application().GETDATAMASK(mask);
    QStringList names;
    for (const QString& each : {mask, QStringLiteral("*.DBF")}) {
        QStringList found;
        application().GETNEWVISIBLEDATALIST(found, each, 0, 0);
        for (const QString& name : found) {
            // The name is cut at its first period, unlike in baseName: "CAR.OLD.MAS" is listed as
            // "CAR". CAR.MAS and CAR.DBF thus make one entry.
            const QString cut = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
            if (!names.contains(cut))
                names << cut;
        }
    }
    list_->clear();
    list_->addItems(names);
    // Refilling drops the selection, so there is nothing to accept until a row is picked.
    EnablePickButtons(false);
}

void CMasterTypeListDlg::OnSelectionChanged()
{
    QListWidgetItem* item = list_->currentItem();
    // A selection that was merely cleared changes nothing: result_ keeps the name picked before.
    if (item == nullptr || !item->isSelected())
        return;
    result_ = item->text();
    typeLabel_->hide();
    types_->hide();
    types_->setEnabled(false);
    addToList_->hide();
    addToList_->setEnabled(false);
    addMore_->setEnabled(true);
    EnablePickButtons(true);
}

void CMasterTypeListDlg::OnAddMore()
{
    {
        // Signals are blocked so that clearing the list is not handled as a selection change while
        // the type part is being opened.
        const QSignalBlocker block(list_);
        list_->clearSelection();
    }
    typeLabel_->show();
    types_->show();
    types_->setEnabled(true);
    addToList_->show();
    addToList_->setEnabled(true);
    // The button stays off until a master is selected, so the type part is not opened twice.
    addMore_->setEnabled(false);
}

void CMasterTypeListDlg::OnAssist()
{
    // With no row selected, the name picked earlier still counts; with none at all the dialog
    // stays open.
    if (QListWidgetItem* item = list_->currentItem(); item != nullptr && item->isSelected())
        result_ = item->text();
    if (result_.isEmpty())
        return;
    // DoModal reads this flag after the dialog has closed, so it is set before accept.
    assisted_ = true;
    CHelpDialog::accept();
}

void CMasterTypeListDlg::ReopenApplication()
{
    // The new object is built from the application file before the old one is destroyed, so
    // changes must have been saved by then. Pointers into the old object are invalid afterwards.
    application_ = std::make_unique<CZOLAPP>(applicationFile_, 1);
}

void CMasterTypeListDlg::FillByOpeningRule()
{
    // The application's own entries come first, and the path is searched only when there are none.
    // Checking a button from code does not emit clicked, so the list is filled explicitly.
    if (HasEntries()) {
        FillFromAppList();
        appList_->setChecked(true);
    } else {
        FillFromPath();
        path_->setChecked(true);
    }
}

void CMasterTypeListDlg::SelectFirstStartingWith(const QString& name)
{
    for (int i = 0; i < list_->count(); ++i) {
        // A prefix is enough, so "CAR" finds an entry "car.mas" as well as "CAR". The first match
        // in list order wins, which can also be a longer name such as "CARS".
        if (list_->item(i)->text().startsWith(name, Qt::CaseInsensitive)) {
            list_->setCurrentRow(i);
            list_->item(i)->setSelected(true);
            // The handler is called directly, so result_ is set and the type part closed even if
            // the row was already current.
            OnSelectionChanged();
            break;
        }
    }
    EnablePickButtons(true);
}

void CMasterTypeListDlg::AddToList()
{
    QListWidgetItem* chosen = types_->currentItem();
    if (chosen == nullptr)
        return;
    // Without a running engine object nothing happens, for the file types as well.
    zolva::engineif::EngineProcess* engine = zolva::engineif::EngineProcess::instance();
    if (engine == nullptr)
        return;
    const QString engineDirectory = QFileInfo(engine->program()).absolutePath() + u'/';
    const QString type = chosen->text();
    // The two file types need no server and leave here; the rest are looked up in the data-source
    // table.
    if (type.startsWith(kZolvaType, Qt::CaseInsensitive)) {
        AddDataFiles(QStringLiteral("*.mas"), text(chooserstr::MasterFilesFilter, "Master Files (*.mas)|*.mas|"));
        return;
    }
    if (type.startsWith(kDbaseType, Qt::CaseInsensitive)) {
        AddDataFiles(QStringLiteral("*.dbf"), text(chooserstr::DbaseFilesFilter, "dBASE Files (*.dbf)|*.dbf|"));
        return;
    }
    const shell::DataSourceRecord* row = nullptr;
    for (const shell::DataSourceRecord& record : shell::kDataSources) {
        if (record.serverFlag == 1 && latin(record.displayName) == type)
            row = &record;
    }
    if (row == nullptr)
        return;
    const QString caption = text(chooserstr::DataTypeCaption, "Database Type");
    const auto offered = std::find_if(OfferedDataTypes().begin(), OfferedDataTypes().end(), [&](const auto& t) {
        return t.displayName.compare(type, Qt::CaseInsensitive) == 0;
    });
    if (offered == OfferedDataTypes().end()) {
        ui::messageBox(text(chooserstr::InterfaceWithoutKind, "This database type has no interface."),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION, caption);
        return;
    }
    CZOLVA engineCalls;
    CZOLVA::SERVERINFORECORD record;
    // The record is not used further: the call only tells whether the engine has this interface,
    // and 0 ends the attempt with a message.
    if (engineCalls.SERVERINFO(latin(row->suffix), record) == 0) {
        ui::messageBox(text(chooserstr::InterfaceMissing, "The %s interface is not available.")
                           .replace(QStringLiteral("%s"), type),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION, caption);
        return;
    }
    // Only the part before the first blank names the procedure: "ABC DEF" gives "ABC".
    QString procedureName = latin(row->autoName);
    if (const qsizetype blank = procedureName.indexOf(u' '); blank >= 0)
        procedureName.truncate(blank);
    // The last line makes the engine write the end marker to the status bar once the procedure has
    // run. OnTimer waits for the same text, so both must use the same resource id and fallback.
    const QStringList lines{QStringLiteral("EX ") + engineDirectory + procedureName + QStringLiteral(".ZEX"),
                            QStringLiteral("-RUN"),
                            QStringLiteral("ZOLSHELL STATBAR ") + text(chooserstr::RunEnded, "Auto-connect done")};
    // The time is taken before the run starts, so a master written by it cannot be older than
    // startTime_.
    startTime_ = QDateTime::currentSecsSinceEpoch();
    engineCalls.EXECUTEZEXFROMARRAY(lines);
    BeginWatch();
}

void CMasterTypeListDlg::BeginWatch()
{
    if (!StartWatchTimer(100)) {
        ui::messageBox(text(chooserstr::WatchNoTimer, "No timer is available to watch the engine."), ui::MB_OK,
                       text(chooserstr::DataTypeCaption, "Database Type"));
        CZOLVA().CSETKXFLAG();
        return;
    }
    // These are set after the timer has started, which is in time: ticks arrive only through the
    // event loop, after this method has returned.
    waiting_ = true;
    phase_ = 0;
    ticks_ = 0;
}

bool CMasterTypeListDlg::StartWatchTimer(int milliseconds)
{
    // There is one timer at a time. Starting again replaces it, which is how OnTimer goes from 100
    // to 500 milliseconds. startTimer gives 0 on failure, and that is reported as false.
    StopWatchTimer();
    timerId_ = startTimer(milliseconds);
    interval_ = timerId_ != 0 ? milliseconds : 0;
    return timerId_ != 0;
}

void CMasterTypeListDlg::StopWatchTimer()
{
    if (timerId_ != 0)
        killTimer(timerId_);
    // With the id at zero a second stop does nothing, and timerEvent takes no further event for
    // the watch.
    timerId_ = 0;
    interval_ = 0;
}

void CMasterTypeListDlg::timerEvent(QTimerEvent* event)
{
    // Timers other than the watch timer belong to the base class and are passed on.
    if (event->timerId() != timerId_ || timerId_ == 0) {
        CMasterTypeDlg::timerEvent(event);
        return;
    }
    OnTimer();
}

bool CMasterTypeListDlg::EngineBusy()
{
    return CZOLVA().GETBUSYFLAG() != 0;
}

int CMasterTypeListDlg::EngineRunToolFlag()
{
    return CZOLVA().GETRUNTOOLFLAG();
}

QString CMasterTypeListDlg::StatusText()
{
    shell::CFrameServices* frame = shell::shellFrame();
    // Without a frame the text is empty, which never counts as the end marker.
    return frame != nullptr ? frame->GetStatusText() : QString();
}

void CMasterTypeListDlg::SetStatusText(const QString& status)
{
    if (shell::CFrameServices* frame = shell::shellFrame())
        frame->SetStatusText(status);
}

void CMasterTypeListDlg::OnTimer()
{
    if (!waiting_)
        return;
    const bool busy = EngineBusy();
    const int runTool = EngineRunToolFlag();
    // Phase 0 waits for the run to begin, since an engine that is still idle would otherwise look
    // finished. It ends when the engine is busy, when the tool flag exceeds 1, or when ticks_
    // passes 50. The latter is the 52nd tick, about 5.2 seconds at 100 milliseconds, and covers a
    // run too short to be seen.
    if (phase_ == 0) {
        if (busy || runTool > 1 || ticks_ > 50) {
            phase_ = 1;
            if (!StartWatchTimer(500)) {
                ui::messageBox(text(chooserstr::WatchNoTimer, "No timer is available to watch the engine."), ui::MB_OK,
                               text(chooserstr::DataTypeCaption, "Database Type"));
                CZOLVA().CSETKXFLAG();
                waiting_ = false;
            }
        } else {
            ++ticks_;
        }
        return;
    }
    // A busy engine is left alone unless the tool flag is 1; then the marker is looked for all the
    // same.
    if (busy && runTool != 1)
        return;
    const QString marker = text(chooserstr::RunEnded, "Auto-connect done");
    // Being idle is not enough: the run has ended only when the marker stands at the start of the
    // status text.
    if (!StatusText().startsWith(marker))
        return;
    // The marker is overwritten with blanks, or the next run would find it and be taken as ended
    // at once.
    SetStatusText(QString(21, u' '));
    // The watch ends before the masters are collected, because the message boxes shown there run
    // an event loop in which further ticks could arrive.
    StopWatchTimer();
    waiting_ = false;
    // CollectGeneratedMasters walks the rows of list_, so the list must first be refilled to hold
    // the new masters.
    FillFromPath();
    path_->setChecked(true);
    const int index = CollectGeneratedMasters();
    if (index < 0)
        return;
    // The name is copied out first, since the row number means nothing once the list has been
    // refilled.
    const QString name = list_->item(index)->text();
    ReopenApplication();
    FillByOpeningRule();
    SelectFirstStartingWith(name);
}

int CMasterTypeListDlg::CollectGeneratedMasters()
{
    const QString applicationBase = baseName(applicationFile_);
    QString writePath;
    application().GETDATAWRITEPATH(writePath);
    const QString current = QDir::currentPath() + u'/';
    // Files are moved only when a write path is set and it is not the current directory; both
    // paths are cleaned, so a trailing separator makes no difference.
    const bool elsewhere = !writePath.isEmpty() && writePath != QStringLiteral("./") &&
                           QDir::cleanPath(writePath) != QDir::cleanPath(current);
    int first = -1;
    bool saved = false;
    for (int i = 0; i < list_->count(); ++i) {
        const QString item = list_->item(i)->text();
        const QString name = item + QStringLiteral(".MAS");
        // The bare name is looked up in the current directory, so masters listed from other
        // folders are passed over.
        const QFileInfo file(name);
        // Times are in whole seconds and an equal one counts as new: with startTime_ 1000 a file
        // from 1000 is taken, one from 999 is not.
        if (!file.exists() || IsReservedCatalogueName(name) || file.lastModified().toSecsSinceEpoch() < startTime_)
            continue;
        // The first new master is the one selected later, whether or not it is then moved or
        // registered.
        if (first < 0)
            first = i;
        bool moved = false;
        if (elsewhere) {
            const QString destination = QDir(writePath).filePath(name);
            bool move = true;
            // An existing file is replaced only after a Yes. After a No the master stays where it
            // is and is still offered to the application below.
            if (QFileInfo::exists(destination))
                move = ui::messageBox(text(chooserstr::MoveReplace, "%s exists already. Replace it?")
                                          .replace(QStringLiteral("%s"), destination),
                                      ui::MB_YESNO | ui::MB_ICONQUESTION,
                                      text(chooserstr::MoveCaption, "Moving Data Files")) == ui::IDYES;
            if (move) {
                if (QFileInfo::exists(destination))
                    QFile::remove(destination);
                moved = MoveDataFile(name, destination);
            }
        }
        if (application().ADDDATA(name) != 0) {
            // SAVE stands left of ||, so it runs for each file added, whatever saved already
            // holds.
            saved = application().SAVE() != 0 || saved;
            shell::CShellServices().AddFileToAppViewers(applicationBase, name);
        }
        // The companion follows only a master that was really moved, so the pair stays in one
        // folder.
        if (moved) {
            const QString companion = item + QStringLiteral(".ACX");
            if (QFileInfo::exists(companion))
                MoveDataFile(companion, QDir(writePath).filePath(companion));
        }
    }
    return first;
}

// Moves by copying and then deleting, so it does not depend on both places being on one volume. A
// false result leaves the source in place, and each failure has been shown to the user.
bool CMasterTypeListDlg::MoveDataFile(const QString& source, const QString& destination)
{
    const QString caption = text(chooserstr::MoveCaption, "Moving Data Files");
    auto warn = [&](int id, const char* fallback, const QString& name) {
        ui::messageBox(text(id, fallback).replace(QStringLiteral("%s"), name), ui::MB_OK | ui::MB_ICONEXCLAMATION,
                       caption);
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        warn(chooserstr::MoveNoSource, "%s cannot be read.", source);
        return false;
    }
    QFile out(destination);
    // The destination is emptied only after the source could be opened, so an unreadable source
    // does not cost the old file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        warn(chooserstr::MoveNoDestination, "%s cannot be written.", destination);
        return false;
    }
    bool whole = true;
    while (whole) {
        // A file of 600 bytes comes as 256, 256 and 88 bytes, then an empty block. An empty block
        // can also mean a read error, which is why in.error() is asked after the loop.
        const QByteArray block = in.read(256);
        if (block.isEmpty())
            break;
        whole = out.write(block) == block.size();
    }
    whole = whole && in.error() == QFileDevice::NoError;
    // The copy counts only once it is closed whole; the source goes only then.
    out.close();
    // Closing flushes what is still buffered, so a full disk may show only here.
    whole = whole && out.error() == QFileDevice::NoError;
    in.close();
    if (!whole) {
        warn(chooserstr::MoveWriteFailed, "%s was not written whole.", destination);
        // Only a plain file is a partial copy to take away; a device or link stays as it was.
        if (const QFileInfo written(destination); written.isFile() && !written.isSymLink())
            QFile::remove(destination);
        return false;
    }
    QFile::remove(source);
    return true;
}

void CMasterTypeListDlg::AddDataFiles(const QString& mask, const QString& filterText)
{
    QFileDialog dialog(this, QStringLiteral("Add"));
    dialog.setObjectName(QStringLiteral("AddDataFiles"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(fileFilters(filterText));
    dialog.setDirectory(QDir::currentPath());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return;
    // The user can type or pick files of another kind; those whose extension differs from the
    // mask's are skipped below, case aside.
    const QString wanted = extension(mask);
    // The folder of the chosen files joins the data path once.
    const QString directory = QFileInfo(files.front()).absolutePath();
    QString origin;
    // The files are registered by bare name, so their folder has to be on the data path for them
    // to be found. With "/a" as the path and files from "/b" it becomes "/a;/b" and is saved at
    // once.
    application().GETRESOLVEDDATAORIGIN(origin);
    if (!pathHolds(origin, directory)) {
        origin = origin.trimmed();
        if (!origin.isEmpty() && !origin.endsWith(u';'))
            origin += u';';
        origin += directory;
        application().SETRESOLVEDDATAORIGIN(origin);
        application().SAVE();
    }
    QString remembered;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        if (extension(name).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // The first fitting file is remembered before ADDDATA is asked, so it can be selected even
        // when the application does not add it.
        if (remembered.isEmpty())
            remembered = baseName(name);
        if (application().ADDDATA(name) != 0) {
            application().SAVE();
            shell::CShellServices().AddFileToAppViewers(baseName(applicationFile_), name);
        }
    }
    // When no file fitted, the list and the selection stay as they are.
    if (remembered.isEmpty())
        return;
    ReopenApplication();
    FillByOpeningRule();
    SelectFirstStartingWith(remembered);
}

// --- The two pickers --------------------------------------------------------------------------

CMasterPickDlg::CMasterPickDlg(const QString& applicationFile, const QString& caption, unsigned templateId)
    : CMasterTypeListDlg(applicationFile, caption, templateId, nullptr)
{
}

CNewMasterPickDlg::CNewMasterPickDlg(const QString& applicationFile, const QString& caption, unsigned templateId)
    : CMasterPickDlg(applicationFile, caption, templateId)
{
}

bool CNewMasterPickDlg::OnInitDialog()
{
    CMasterPickDlg::OnInitDialog();
    suffixes_->addItems(MasterSuffixes());
    QString wanted = QStringLiteral("ZOL");
    if (const shell::CShellSettings* settings = shell::shellSettings();
        settings != nullptr && !settings->GetMasterSuffix().isEmpty())
        wanted = settings->GetMasterSuffix();
    // The lookup ignores case. A suffix from the settings that is not in the list falls back to
    // ZOL.
    const int at = suffixes_->findText(wanted, Qt::MatchFixedString);
    suffixes_->setCurrentIndex(at >= 0 ? at : MasterSuffixes().indexOf(QStringLiteral("ZOL")));
    name_->setFocus();
    return false;
}

void CNewMasterPickDlg::FillFromPath()
{
    // Calls the version two classes up, so the merging of masters and dBASE names in
    // CMasterTypeListDlg does not apply to this picker.
    CMasterChooserDlg::FillFromPath();
}

void CNewMasterPickDlg::OnSelectionChanged()
{
    CMasterPickDlg::OnSelectionChanged();
    // The name field is overwritten only by a real selection, so a cleared one leaves typed text
    // alone.
    if (QListWidgetItem* item = list_->currentItem(); item != nullptr && item->isSelected())
        name_->setText(result_);
}

void CNewMasterPickDlg::accept()
{
    // The text in the field decides, not the selected row, and is cut to 80 characters. An empty
    // name keeps the dialog open.
    result_ = name_->text().left(80);
    if (result_.isEmpty())
        return;
    suffix_ = suffixes_->currentText();
    CHelpDialog::accept();
}

}  // namespace zolva::datatools
