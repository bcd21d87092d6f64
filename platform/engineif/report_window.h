// The report window: shows, read-only, a report file that the engine's viewer
// wrote, in place of the engine's own on-screen viewer: a plain report as text,
// a styled one as its pages; prints either and runs a styled cell's drill-down.
#pragma once

#include "platform/engineif/styled_report_painter.h"
#include "platform/ui/command.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QPrinter;
class QScrollArea;

namespace zolva::engineif {

// A plain widget, to be hosted in a QMdiSubWindow or shown on its own. The
// file is read once, as the engine wrote it. A plain report (OEM text, a form
// feed before each new page) shows its pages one after the other, separated by
// a line of dashes. A styled report file (styled_report_file.h) shows its
// pages as sheets, painted with their fonts, colours, rules, backgrounds and
// images; a double click on a cell whose style names a drill-down procedure
// runs that procedure. Its window title is "Report - " and the report's name
// (setReportName), else the file name.
// Ctrl+P, and the shell's File Print while the window is active, print it.
class ReportWindow : public QWidget, public ui::CommandTarget {
    Q_OBJECT

public:
    explicit ReportWindow(QWidget* parent = nullptr);
    ~ReportWindow() override;

    // Reads and shows the file. False when it cannot be read (or is larger
    // than kMaxReportBytes); the window then shows why and error() holds it.
    // With removeAfterRead the file is removed once it has been read whole
    // (the viewer's report files are shown once).
    bool openFile(const QString& path, bool removeAfterRead = false);

    // Names the report (the procedure that made it): the window's title
    // becomes "Report - " and the name, and a PDF printout is proposed as
    // the name's PDF file in the working directory.
    void setReportName(const QString& name);

    const QString& path() const { return path_; }
    const QString& error() const { return error_; }
    // The text shown.
    QString text() const;
    // The read-only view, for key handling and tests. It takes the keys of a
    // viewer: PgUp and PgDn page, Home and End go to a line's start and end,
    // Ctrl+Home and Ctrl+End to the report's top and bottom, the arrow keys
    // scroll by a line and a column.
    QPlainTextEdit* view() const { return view_; }

    // Wide enough for the longest line, tall enough for 40 lines; a styled
    // report: as wide as its sheets, as tall as one (at most 800 pixels).
    QSize sizeHint() const override;

    // True when path names a report file of our engine's viewer: a regular
    // file (not a link) named "report-" and six characters directly in the
    // private per-user directory. The engine names its report files in its
    // answers; only such a file is opened for it.
    static bool isEngineReportFile(const QString& path);

    static constexpr qint64 kMaxReportBytes = 64 * 1024 * 1024;

    // The styled report's pages, null for a plain report.
    const StyledReportPages* pages() const { return pages_.get(); }
    // The styled report's sheets in their scroll area (null for a plain report).
    QScrollArea* pagesArea() const { return pagesArea_; }
    // The widget the sheets are painted on, and where a page's corner lies on it.
    QWidget* pagesView() const;
    QPoint pageOrigin(int page) const;
    // Pixels per point on the screen.
    qreal screenScale() const;

    // Prints the report on the printer: a styled report page by page on its
    // sheet and orientation, a plain one in a fixed font, a page for each page
    // of the report, without the engine's lines before its first page. False
    // (error() says why) when the printer cannot start.
    bool printOn(QPrinter& printer);
    // Ctrl+P: with a printer queue, the print dialog; without one, a PDF file
    // the user names (print_target.h). Then printOn, and printed() says where
    // the printout went.
    void print();
    // Replaces the choice of print and PDF dialogs (tests); answers the one
    // set before. A chooser that answers null cancels.
    using PrinterChooser = std::function<std::unique_ptr<QPrinter>(ReportWindow& window)>;
    static PrinterChooser setPrinterChooser(PrinterChooser chooser);

    // The engine run of a drill-down: the procedure lines and the run's name.
    // By default CZOLVA's EXECUTEZEXFROMARRAY; tests record it. Answers the
    // runner set before.
    using DrillRunner = std::function<void(const QStringList& lines, const QString& name)>;
    static DrillRunner setDrillRunner(DrillRunner runner);
    // Runs the drill-down of a cell: "EX procedure name='value',..." with
    // every value quoted, so that no value can change the command. False when
    // the cell has none, or (said in a box) a name would change the command.
    bool runDrill(StyledCell cell);
    // The engine line a drill-down call runs; empty (why in refusal) when the
    // procedure or a parameter's name is not a plain name, or a value holds a
    // control character.
    static QString drillCommandLine(const DrillCall& call, QString* refusal = nullptr);

    // The shell's File Print command, which this window takes while active.
    static constexpr int kPrintCommand = 20844;
    bool onCommand(int id) override;
    bool onUpdateCommand(ui::CommandUpdate& update) override;

signals:
    // A print finished: what a status bar says of it.
    void printed(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOutLongestLine();

    void showStyled(engine::StyledReport report);

    QPlainTextEdit* view_;
    QScrollArea* pagesArea_ = nullptr;
    std::unique_ptr<StyledReportPages> pages_;
    QString plainText_;    // the plain report as read, form feeds kept, for printing
    int longestLine_ = 0;  // the block number of the longest line
    QString path_;
    QString name_;
    QString error_;
};

}  // namespace zolva::engineif
