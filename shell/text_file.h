// A small text file kept as a list of lines, the OEM/ANSI conversion of line
// lists, popup menus that dispatch their command, and line printing with an
// abort dialog.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;

namespace zolva::shell {

// A text file as a list of lines. The lines are held in the file's own
// character set: each byte of the file is one character of the QString
// (Latin-1 code point), so a load and a save keep the bytes as they are;
// StringArrayOemToAnsi turns them into text to show. The file name is used
// as given (names on Linux are not in a DOS character set).
class CTextFile {
public:
    explicit CTextFile(const QString& path);
    virtual ~CTextFile();
    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;

    QStringList& GetLines() { return lines_; }
    const QStringList& GetLines() const { return lines_; }
    const QString& GetPath() const { return path_; }

    // 1 when the file was read, 0 when it cannot be opened (the list is then
    // empty). LF, CR LF and a lone CR end a line; a line is kept whole however
    // long it is; the last line end adds no empty line; a file that does not
    // exist is not created.
    int Load();
    // 1 when the file was written, every line followed by the line end of the
    // loaded file's first line (LF when none was loaded); 0 when it cannot be
    // (the file on disk is then as it was: the text goes to a temporary file
    // beside it, which is renamed over it when complete).
    int Save();
    // Replaces the path, then saves.
    int SaveAs(const QString& path);
    // Prints the lines with the file's name and extension as the title.
    void Print();

private:
    QStringList lines_;
    QString path_;
    QByteArray lineEnd_ = "\n";
};

// Convert every line in place between the file form (OEM bytes, as CTextFile
// holds them) and text (Unicode); both answer the number of lines.
int StringArrayOemToAnsi(QStringList& lines);
int StringArrayAnsiToOem(QStringList& lines);

// Shows the popup menu at the global point; the chosen command has run when
// the call returns (Qt runs it while the menu closes). Answers the chosen
// action, or null.
QAction* TrackPopupAndDispatch(QMenu* menu, const QPoint& globalPos);

// The default printer with its device and port names, on the paper of
// ZAVIZE.INI [Printer], or null when there is none. Tests replace the source
// of printers (for a PDF file); an empty function restores the system's
// default printer.
using PrinterSource = std::function<std::unique_ptr<QPrinter>()>;
std::unique_ptr<QPrinter> GetDefaultPrinter(QString& deviceName, QString& portName);
PrinterSource setPrinterSource(PrinterSource source);

// What a print run did.
struct PrintResult {
    bool printed = false;  // the job was completed
    int pages = 0;         // pages started
    QString message;       // where a completed job went, for a status bar
};

// Where a print run puts its lines: the next line goes at y on the current
// page, unless it would pass the page's foot, when a new page starts at 0.
// The first page starts two line heights down when there is a title.
class PrintLinePlacer {
public:
    PrintLinePlacer(int lineHeight, int pageHeight, bool hasTitle);
    // True when the next line needs a new page first.
    bool NeedsNewPage() const;
    void NewPage();
    // The y of the next line, which is then taken.
    int TakeLine();
    int pages() const { return pages_; }

private:
    int lineHeight_;
    int pageHeight_;
    int y_;
    int pages_ = 1;
};

// Prints the lines on the default printer with the title centred at the top
// of the first page and a Cancel dialog; tabs expand to the default tab
// stops (8). Without a printer queue the lines go into a PDF file the user
// names (proposed after the title in the working directory; nothing when
// the user cancels). A printer source that has no printer: the message
// "There is no default printer..." with caption "Error"; a failed or
// cancelled job: "Nothing Printed".
PrintResult PrintStringArray(const QString& title, const QStringList& lines);

// The modeless Cancel dialog of a print run (template 21075, caption "Print").
class CPrintAbortDlg : public QDialog {
    Q_OBJECT
public:
    CPrintAbortDlg(const QString& title, const QString& device, const QString& port);

    QPushButton* cancelButton() const { return cancel_; }
    QLabel* titleField() const { return title_; }
    bool aborted() const { return aborted_; }

    // The dialog of the run in progress, or null.
    static CPrintAbortDlg* current();

protected:
    void reject() override;

private:
    QLabel* title_;
    QPushButton* cancel_;
    bool aborted_ = false;
};

// The line with every tab replaced by blanks up to the next multiple of the
// tab size (at least one blank); empty when the line is empty or the tab
// size is 0 (or below).
QString ExpandTabs(const QString& line, int tabSize);
// The Windows shape: the destination becomes the expanded line.
void ExpandTabs(QString& destination, const QString& line, int tabSize);
bool LineHasTab(const QString& line);

}  // namespace zolva::shell
